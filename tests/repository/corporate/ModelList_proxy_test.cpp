// Model lists: the list row the conversion writes, loading the corporate's models into the
// index by name and type (a repeated pair left out), finding, listing in order, inserting,
// entering and removing with their refusals, and a client without read permission, over the
// real database and the corporate double of the model fixture.
#include "tests/support/SourceSelection.h"
#include "ModelFixture.h"
#include "tests/support/DescribedRow.h"

namespace corporatetest {
// The file's names apart from those of the other files compiled in one unit with it.
namespace model_list_proxy_test {
namespace {

// Rows that a test writes straight into the table with insertModelRow are not announced to the
// list, so the loading tests insert first and call reloaded() before they look at models().
class ModelListTest : public ModelTest {
protected:
    // A list read afresh from its row, as a fetch after a cache reset finds it.
    ModelList reloaded(const ModelList& list) {
        // The unload acts on the proxy behind the passed handle, so the next models() or find()
        // has to read the member rows again.
        list.get()->unload();
        return list;
    }
    ModelList_proxy* list() const { return mcorpProxy->list.get(); }

    // The table id is the last part of the OBID, so token(8) and token(9) differ and rows with
    // different table ids get different open tokens.
    OBID token(long tableId) { return OBID::create("ModelToken", kRunImplemId, static_cast<uint32_t>(tableId)); }

    std::vector<std::string> names(const ORB_Sequence<Model>& models) {
        std::vector<std::string> found;
        // Each model becomes "name/type", such as "Alpha/erd", in the order of the sequence, so
        // one vector comparison checks both the content and the order.
        for (int32_t i = 0; i < models.length; ++i) {
            found.push_back(std::string(models[i].get()->name().chars()) + "/" + models[i].get()->type().chars());
        }
        return found;
    }
};

TEST_F(ModelListTest, TheConversionsListRowLoadsAsAnEmptyList) {
    const OBID id = OBID::create("ModelList", kRunImplemId, 0);
    run(testsupport::DescribedRow(&ModelList_proxy::describeColumns)
            .set("c_id", id)
            .set("c_hasacl", 1)
            .set("c_owner", mcorpProxy->id())
            .insert("modell0"));
    const ModelList converted(id);
    ASSERT_FALSE(converted.isNull());
    EXPECT_EQ(converted.get()->models().length, 0) << raisedText();
    EXPECT_EQ(converted.get()->members().length, 0);
    EXPECT_TRUE(converted.get()->find(String("Plan"), String("uml")).isNull());
    // Reading an empty list is no error: neither models() and members() nor the find() that misses
    // may leave a message.
    EXPECT_EQ(raisedNumbers(), std::vector<int>()) << raisedText();
    EXPECT_EQ(converted.get()->tableName(), String("modell0"));
    EXPECT_EQ(converted.get()->fullName(), String("The models of Repo"));
}

TEST_F(ModelListTest, FindNeedsTheNameAndTheTypeBoth) {
    ASSERT_FALSE(newModel("Plan", "uml", 7).isNull()) << raisedText();
    EXPECT_FALSE(list()->find(String("Plan"), String("uml")).isNull());
    // Each miss differs from the stored pair in one part only: first the type, then the case of
    // the name, so the comparison is case-sensitive.
    EXPECT_TRUE(list()->find(String("Plan"), String("erd")).isNull());
    EXPECT_TRUE(list()->find(String("plan"), String("uml")).isNull());
}

TEST_F(ModelListTest, StoredModelsLoadSortedByNameThenType) {
    // The rows go in against the expected order. By insertion or by table id (8, 9, 10) Beta would
    // come first; sorting by name, then type, puts Alpha/erd before Alpha/uml.
    insertModelRow("Beta", "uml", 8, token(8));
    insertModelRow("Alpha", "uml", 9, token(9));
    insertModelRow("Alpha", "erd", 10, token(10));
    const ModelList again = reloaded(mcorpProxy->list);
    EXPECT_EQ(names(again.get()->models()), (std::vector<std::string>{"Alpha/erd", "Alpha/uml", "Beta/uml"}))
        << raisedText();
    const ORB_Sequence<ControlledObject> members = again.get()->members();
    ASSERT_EQ(members.length, 3);
    // The two sequences hold handles of different types, so both proxies are cast to their common
    // base. Equal addresses show that members() hands out the very object of models(), not a
    // second one.
    EXPECT_EQ(static_cast<ORB_proxy*>(members[0].get()), static_cast<ORB_proxy*>(again.get()->models()[0].get()));
}

TEST_F(ModelListTest, ARepeatedNameAndTypeIsLeftOutAndTheOthersLoad) {
    const OBID first = insertModelRow("Plan", "uml", 8, token(8));
    insertModelRow("Plan", "uml", 9, token(9));
    insertModelRow("Other", "uml", 10, token(10));
    const ModelList again = reloaded(mcorpProxy->list);
    EXPECT_EQ(names(again.get()->models()), (std::vector<std::string>{"Other/uml", "Plan/uml"}));
    // The left-out row is reported with 112093. The absence of 112159, the message of a failed
    // member query, shows that the load itself went through.
    EXPECT_TRUE(raisedNumber(112093)) << raisedText();
    EXPECT_FALSE(raisedNumber(112159));
    // The row inserted first, with table id 8, keeps the pair; compare gives 0 for equal ids.
    EXPECT_EQ(again.get()->find(String("Plan"), String("uml")).get()->id().compare(first), 0);
}

TEST_F(ModelListTest, ASecondModelOfOneNameAndTypeIsNotInserted) {
    ASSERT_FALSE(newModel("Plan", "uml", 7).isNull()) << raisedText();
    ExceptionHandler::instance().clear();
    EXPECT_TRUE(newModel("Plan", "uml", 8).isNull());
    // The cause comes first and the context after it: 112093 for the repeated pair, then 112147
    // with the names of the model and the list.
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112093, 112147})) << raisedText();
    EXPECT_EQ(raised()[1].text, "Model 'Plan' of type 'uml' could not be inserted into The models of Repo.");
    ExceptionHandler::instance().clear();
    // This row bypasses newModel, so the model exists in the table while the list does not know
    // it. enter() must apply the same check to the pair as the insertion does.
    const Model restored(insertModelRow("Plan", "uml", 9, token(9)));
    EXPECT_EQ(list()->enter(restored), -1);
    EXPECT_EQ(raisedNumbers(), (std::vector<int>{112093, 112147})) << raisedText();
}

TEST_F(ModelListTest, AModelRestoredFromARowOfAnotherSourceIsStoredAndEntered) {
    const OBID id = OBID::create("Model", kRunImplemId, 0);
    const OBID openToken = token(12);
    // The row carries neither c_corporate nor c_tableid; the constructor below gets those as mcorp
    // and 12, and the stored row must contain them.
    DatabaseObject row;
    row.add("c_id", id);
    row.add("c_hasacl", 0);
    row.add("c_opentoken", openToken);
    row.add("c_name", "Kept");
    row.add("c_type", "erd");
    row.add("c_creator", "ann");
    row.add("c_createtime", Date(77));
    row.add("c_reserved", static_cast<short>(1));
    row.add("c_reserveuser", "ann");
    row.add("c_reservecomments", "busy");
    row.add("c_reservetime", Date(88));
    row.add("c_directory", "model012-3");
    const Model restored(new Model_proxy(mcorp, 12, row));
    ASSERT_EQ(restored.get()->storeRow(), 0) << raisedText();
    ASSERT_EQ(list()->enter(restored), 0) << raisedText();
    EXPECT_EQ(list()->find(String("Kept"), String("erd")), restored);
    EXPECT_EQ(restored.get()->directory().path(), String((mcorpProxy->repository + "/model012-3").c_str()));
    // The two comparisons in the select yield 1 when they hold, so the expected line starts with
    // the matching corporate, table id 12 and the matching token, followed by the values given
    // above.
    EXPECT_EQ(rows("c_corporate = '" + std::string(mcorpProxy->id().asString().chars()) +
                       "', c_tableid, c_opentoken = '" + openToken.asString().chars() +
                       "', c_name, c_type, c_creator, c_createtime, c_reserved, c_reserveuser, c_reservecomments, "
                       "c_reservetime, c_directory",
                   "model0"),
              "1|12|1|Kept|erd|ann|77|1|ann|busy|88|model012-3\n");
    // No rights were given: the row was stored alone.
    EXPECT_EQ(rows("count(*)", "roleright0 WHERE c_object = '" + std::string(id.asString().chars()) + "'"), "0\n");
}

TEST_F(ModelListTest, ARemovedModelIsNoLongerFoundAndASecondRemoveIsRefused) {
    const Model model = newModel("Plan", "uml", 7);
    ASSERT_FALSE(model.isNull()) << raisedText();
    ASSERT_EQ(list()->remove(model), 0) << raisedText();
    EXPECT_TRUE(list()->find(String("Plan"), String("uml")).isNull());
    EXPECT_EQ(list()->models().length, 0);
    EXPECT_EQ(list()->remove(model), -1);
    EXPECT_EQ(raisedNumbers().back(), 112156) << raisedText();
}

TEST_F(ModelListTest, AClientWithoutReadPermissionGetsAnEmptyListAndNullFinds) {
    ASSERT_FALSE(newModel("Plan", "uml", 7).isNull()) << raisedText();
    // The right names role "A", which the client does not hold yet, and the update sets the list's
    // c_hasacl flag. The reload afterwards makes the list read both.
    insertCorporateRight(list()->id(), "A", 8, 0);
    run("UPDATE modell0 SET c_hasacl = 1");
    const ModelList again = reloaded(mcorpProxy->list);
    ExceptionHandler::instance().clear();
    EXPECT_EQ(again.get()->models().length, 0);
    EXPECT_EQ(again.get()->members().length, 0);
    EXPECT_TRUE(again.get()->find(String("Plan"), String("uml")).isNull());
    EXPECT_FALSE(raisedNumbers().empty());
    EXPECT_FALSE(raisedNumber(112159));
    // Nothing is unloaded between gaining the role and the next find(), so the refused read must
    // not have been remembered as an empty list.
    client.hold(corpLevel, role("A"));
    ExceptionHandler::instance().clear();
    EXPECT_FALSE(again.get()->find(String("Plan"), String("uml")).isNull()) << raisedText();
}

TEST_F(ModelListTest, AFailedMemberQueryIsReportedWithTheList) {
    // Only the members' table goes; the list's own row in modell0 stays. models() then answers
    // with an empty sequence, and 112159 is what tells this from a list without models.
    run("DROP TABLE model0");
    const ModelList again = reloaded(mcorpProxy->list);
    EXPECT_EQ(again.get()->models().length, 0);
    EXPECT_TRUE(raisedNumber(112159)) << raisedText();
}

}  // namespace
}  // namespace model_list_proxy_test
}  // namespace corporatetest
