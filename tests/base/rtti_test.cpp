// Tests of the castTo scheme over single, multiple and virtual bases, and of mergeCasts.
#include "base/RTTI.h"

#include <gtest/gtest.h>

// The file's names apart from those of the other files compiled in one unit with it.
namespace rtti_test {

namespace {

class Named : public virtual RTTI {
public:
    // The result is an untyped pointer, so the caller cannot adjust it any more. Each class must
    // therefore return the address of exactly the subobject that type names, which this is inside
    // that class's own override.
    void* castTo(const std::type_info& type) override {
        if (type == typeid(Named)) return this;
        return RTTI::castTo(type);
    }
    int nameField = 1;
};

class Versioned : public virtual RTTI {
public:
    void* castTo(const std::type_info& type) override {
        if (type == typeid(Versioned)) return this;
        return RTTI::castTo(type);
    }
    int versionField = 2;
};

// Two bases sharing one virtual RTTI root.
class Item : public Named, public Versioned {
public:
    // Asks both base branches when the type is not Item itself. For Named or Versioned one branch
    // answers and the other gives null; for RTTI both give the same address, since the virtual
    // root exists once, and mergeCasts keeps it.
    void* castTo(const std::type_info& type) override {
        if (type == typeid(Item)) return this;
        return mergeCasts(Named::castTo(type), Versioned::castTo(type));
    }
};

// Non-virtual inheritance of one class through two paths: an ambiguous base.
class Leaf : public RTTI {
public:
    void* castTo(const std::type_info& type) override {
        if (type == typeid(Leaf)) return this;
        return RTTI::castTo(type);
    }
};
// LeftLeaf and RightLeaf inherit Leaf's castTo, which answers with the address of the Leaf
// subobject it runs on. In Twice these are two different addresses.
class LeftLeaf : public Leaf {};
class RightLeaf : public Leaf {};
class Twice : public LeftLeaf, public RightLeaf {
public:
    void* castTo(const std::type_info& type) override {
        if (type == typeid(Twice)) return this;
        return mergeCasts(LeftLeaf::castTo(type), RightLeaf::castTo(type));
    }
};

TEST(RttiTest, CastsAcrossVirtualBases) {
    Item item;
    // C++ does not allow a static_cast from a virtual base down to a derived class, so the way
    // back from root has to go through castTo.
    RTTI* root = &item;
    EXPECT_EQ(rtti_cast<Item>(root), &item);
    Versioned* versioned = rtti_cast<Versioned>(root);
    // Fatal on failure, because the next line dereferences the pointer.
    ASSERT_EQ(versioned, static_cast<Versioned*>(&item));
    EXPECT_EQ(versioned->versionField, 2);
    EXPECT_EQ(rtti_cast<Named>(root)->nameField, 1);
    EXPECT_EQ(rtti_cast<RTTI>(root), root);
    EXPECT_EQ(rtti_cast<Leaf>(root), nullptr);
    // typeId() reports the type of the whole object, not the static type of the pointer.
    EXPECT_EQ(root->typeId(), typeid(Item));
    const RTTI* constRoot = root;
    EXPECT_EQ(rtti_cast<Named>(constRoot), static_cast<const Named*>(&item));
}

TEST(RttiTest, BaseObjectIsNotItsDerivedType) {
    Named named;
    EXPECT_EQ(rtti_cast<Item>(&named), nullptr);
    EXPECT_EQ(rtti_cast<Named>(&named), &named);
    EXPECT_EQ(rtti_cast<Named>(static_cast<RTTI*>(nullptr)), nullptr);
    RTTI plain;
    EXPECT_EQ(plain.castTo(typeid(RTTI)), &plain);
    EXPECT_EQ(plain.castTo(typeid(Named)), nullptr);
    EXPECT_EQ(plain.typeId(), typeid(RTTI));
}

TEST(RttiTest, AmbiguousBaseAnswersNull) {
    Twice twice;
    // Starts from LeftLeaf because Twice holds two RTTI subobjects, so a direct conversion to RTTI
    // would be ambiguous. The type Twice itself is still unique and is found.
    EXPECT_EQ(rtti_cast<Twice>(static_cast<LeftLeaf*>(&twice)), &twice);
    // The two branches return different non-null addresses, and mergeCasts turns such a conflict
    // into null.
    EXPECT_EQ(twice.castTo(typeid(Leaf)), nullptr);
    EXPECT_EQ(twice.castTo(typeid(RTTI)), nullptr);
}

TEST(RttiTest, MergeCastsRules) {
    int a = 0, b = 0;
    EXPECT_EQ(mergeCasts(nullptr, nullptr), nullptr);
    EXPECT_EQ(mergeCasts(&a, nullptr), &a);
    EXPECT_EQ(mergeCasts(nullptr, &a), &a);
    EXPECT_EQ(mergeCasts(&a, &a), &a);
    EXPECT_EQ(mergeCasts(&a, &b), nullptr);
    EXPECT_EQ(mergeCasts(nullptr, nullptr, &a), &a);
    // A conflict must stay a conflict. Merging pair by pair would lose it: a with b gives null,
    // and null with the third argument a would give a.
    EXPECT_EQ(mergeCasts(&a, &b, &a), nullptr);
    EXPECT_EQ(mergeCasts(&a, nullptr, &a), &a);
    EXPECT_EQ(mergeCasts(nullptr, nullptr, nullptr, &b), &b);
    EXPECT_EQ(mergeCasts(&a, nullptr, nullptr, &a), &a);
    EXPECT_EQ(mergeCasts(&a, &b, nullptr, nullptr), nullptr);
    EXPECT_EQ(mergeCasts(&a, nullptr, nullptr, &b), nullptr);
    EXPECT_EQ(mergeCasts(nullptr, nullptr, nullptr, nullptr), nullptr);
}

}  // namespace

}  // namespace rtti_test
