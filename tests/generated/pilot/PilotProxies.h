// The implementation classes of the pilot hierarchy, written by hand for the generator's tests.
// Their castTo and packObject slots, factories, handles and dispatch functions come from the
// descriptions beside this file; these classes give the operations and getters the rows and
// images reach, record what was called and answer what a test set.
//
//   Base (abstract)              the shared virtual base
//   Left, Right (abstract)       each over a virtual Base
//   Diamond                      over Left and Right: one Base part
//   Leaf                         over ORB_proxy alone
//   Twig, Sprout                 each over a non-virtual Leaf
//   Triple                       over Twig, Sprout and the remote-file stand-in: two Leaf parts
//   RemoteFile_proxy             a hand-written stand-in of the remote-file service stub
#pragma once

#include "base/Date.h"
#include "base/Location.h"
#include "base/String.h"
#include "orb/ORB_proxy.h"
#include "pilot/Diamond.h"
#include "pilot/Leaf.h"
#include "pilot/Right.h"
#include "pilot/Types.h"
#include "templates/ORB_Sequence.h"

#include <string>
#include <vector>

// What the implementation objects were asked, in order ("weight", "twin", ...).
std::vector<std::string>& pilotCalls();

class Base_proxy : public virtual ORB_proxy {
public:
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;
    // Counts the fetch and answers fetchResult.
    int state() override;

    virtual int serial();
    virtual void touch();

    int serialValue = 0;
    int touches = 0;
    int fetches = 0;
    int fetchResult = kPresent;

protected:
    Base_proxy() = default;
};

class Left_proxy : public virtual Base_proxy {
public:
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;
    virtual String name();

    String nameValue = "left";

protected:
    Left_proxy() = default;
};

class Right_proxy : public virtual Base_proxy {
public:
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;
    virtual Right::Level level();

    Right::Level levelValue = Right::HIGH;

protected:
    Right_proxy() = default;
};

class Diamond_proxy : public Left_proxy, public Right_proxy {
public:
    explicit Diamond_proxy(const OBID& id) : ORB_proxy(id, kNotFetched) {}
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;

    // Rows.
    virtual int weigh(int extra, const Diamond::Color& color);
    virtual Leaf partner();
    virtual Diamond twin(const Diamond& other);
    virtual int split(const String& text, ORB_Sequence<String>& parts);
    virtual ORB_Sequence<Leaf> reversed(const ORB_Sequence<Leaf>& leaves);
    virtual int adopt(Leaf leaf);
    virtual void clear();
    virtual Location home();
    virtual ORB_Sequence<Diamond> family(Diamond::Color color);
    virtual int relabel(const Diamond::Label& label);
    int count();
    virtual Mark mark(const Mark& mark, ActionMap mask, Date& when);

    // Image getters (partner() above is one too).
    virtual int weight();
    virtual ORB_Sequence<Leaf> leaves();
    virtual Diamond::Label label();

    int weightValue = 0;
    Leaf partnerValue;
    ORB_Sequence<Leaf> leavesValue;
    Diamond::Label labelValue = "diamond";
    Location homeValue = "/home/diamond";
    ORB_Sequence<Diamond> familyValue;
    // The last argument values a row received.
    int lastInt = 0;
    String lastText;
    Leaf lastLeaf;
    Diamond lastDiamond;
    Mark lastMark;
};

class Leaf_proxy : public virtual ORB_proxy {
public:
    explicit Leaf_proxy(const OBID& id) : ORB_proxy(id, kNotFetched) {}
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;
    // Counts the fetch and answers kPresent.
    int state() override;

    // Getters that read the held values without fetching (the image fetches first).
    virtual float size();
    virtual String text();

    float sizeValue = 1.5f;
    String textValue = "leaf";
    int fetches = 0;

protected:
    Leaf_proxy() = default;
};

class Twig_proxy : public Leaf_proxy {
public:
    explicit Twig_proxy(const OBID& id) : ORB_proxy(id, kNotFetched) {}
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;

protected:
    Twig_proxy() = default;
};

class Sprout_proxy : public Leaf_proxy {
public:
    explicit Sprout_proxy(const OBID& id) : ORB_proxy(id, kNotFetched) {}
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;

protected:
    Sprout_proxy() = default;
};

// The stand-in of the remote-file stub: its own part answers its type, and its image is the
// ORB_proxy part once and an empty record "RemoteFile".
class RemoteFile_proxy : public virtual ORB_proxy {
public:
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;

protected:
    RemoteFile_proxy() = default;
};

class Triple_proxy : public Twig_proxy, public Sprout_proxy, public RemoteFile_proxy {
public:
    explicit Triple_proxy(const OBID& id) : ORB_proxy(id, kPresent) {}
    void* castTo(const std::type_info& type) override;
    void packObject(PackedObject& image) override;
    // Both Leaf parts override the fetch; the object has one.
    int state() override;

    virtual String title();

    String titleValue = "triple";
};
