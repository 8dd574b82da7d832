// The operations and getters of the pilot's implementation classes, and the hand-written slots
// of the remote-file stand-in.
#include "tests/generated/pilot/PilotProxies.h"

#include "orb/ClassSlots.h"
#include "orb/PackedObject.h"

// Implements the operations and getters of the pilot classes so that a test can see which were
// reached and choose what they answer. Most append a name to one list shared by the whole process,
// then return a member the test has set, and several also keep an argument in the object for a
// later check. The list is a function-local static, built on the first call, so entries pile up
// until a caller clears them through the returned reference. State fetches of the Base and Leaf
// parts are counted in the object and stay out of the list.
std::vector<std::string>& pilotCalls() {
    static std::vector<std::string> calls;
    return calls;
}

namespace {

void note(const char* what) {
    pilotCalls().push_back(what);
}

}  // namespace

int Base_proxy::state() {
    ++fetches;
    return fetchResult;
}

int Base_proxy::serial() {
    note("serial");
    return serialValue;
}

void Base_proxy::touch() {
    note("touch");
    ++touches;
}

String Left_proxy::name() {
    note("name");
    return nameValue;
}

Right::Level Right_proxy::level() {
    note("level");
    return levelValue;
}

int Diamond_proxy::weigh(int extra, const Diamond::Color& color) {
    note("weigh");
    // Each input shows in the sum: a weightValue of 5, an extra of 2 and a color of value 1 give 5
    // + 20 + 1 = 26.
    return weightValue + extra * 10 + static_cast<int>(color);
}

Leaf Diamond_proxy::partner() {
    note("partner");
    return partnerValue;
}

Diamond Diamond_proxy::twin(const Diamond& other) {
    note("twin");
    lastDiamond = other;
    // The answer is a handle on the called object itself, not on the argument, which is only kept
    // in lastDiamond.
    return Diamond(this);
}

int Diamond_proxy::split(const String& text, ORB_Sequence<String>& parts) {
    note("split");
    lastText = text;
    int count = 0;
    String word;
    // The index runs one past the last character, so the end of the text closes the last word just
    // as a space does. "a b" gives two words; an empty text gives one empty word and the answer 1.
    for (unsigned i = 0; i <= text.length(); ++i) {
        if (i == text.length() || text[i] == ' ') {
            *parts.at(parts.length, 1) = word;
            word = String();
            ++count;
        } else {
            word += text[i];
        }
    }
    return count;
}

ORB_Sequence<Leaf> Diamond_proxy::reversed(const ORB_Sequence<Leaf>& leaves) {
    note("reversed");
    ORB_Sequence<Leaf> turned;
    std::vector<Leaf> arrived;
    leaves.forEach([&arrived](const Leaf& leaf) {
        arrived.push_back(leaf);
        return true;
    });
    for (auto it = arrived.rbegin(); it != arrived.rend(); ++it) *turned.at(turned.length, 1) = *it;
    return turned;
}

int Diamond_proxy::adopt(Leaf leaf) {
    note("adopt");
    lastLeaf = leaf;
    return leaf.isNull() ? 0 : 1;
}

void Diamond_proxy::clear() {
    note("clear");
}

Location Diamond_proxy::home() {
    note("home");
    return homeValue;
}

ORB_Sequence<Diamond> Diamond_proxy::family(Diamond::Color color) {
    note("family");
    lastInt = static_cast<int>(color);
    return familyValue;
}

int Diamond_proxy::relabel(const Diamond::Label& label) {
    note("relabel");
    lastText = label;
    return 0;
}

int Diamond_proxy::count() {
    note("count");
    return 3;
}

Mark Diamond_proxy::mark(const Mark& mark, ActionMap mask, Date& when) {
    note("mark");
    lastMark = mark;
    when = Date(static_cast<int32_t>(mask));
    Mark answer;
    // The answer differs from the argument, so a test can tell them apart: column 4 and label "x"
    // come back as 5 and "x!".
    answer.column = mark.column + 1;
    answer.label = mark.label + "!";
    answer.leaves = mark.leaves;
    return answer;
}

int Diamond_proxy::weight() {
    note("weight");
    return weightValue;
}

ORB_Sequence<Leaf> Diamond_proxy::leaves() {
    note("leaves");
    return leavesValue;
}

Diamond::Label Diamond_proxy::label() {
    note("label");
    return labelValue;
}

int Leaf_proxy::state() {
    ++fetches;
    return kPresent;
}

float Leaf_proxy::size() {
    note("size");
    return sizeValue;
}

String Leaf_proxy::text() {
    note("text");
    return textValue;
}

int Triple_proxy::state() {
    // This fetch goes into the shared list, so its place among the getter calls can be checked.
    note("fetch");
    return kPresent;
}

String Triple_proxy::title() {
    note("title");
    return titleValue;
}

void* RemoteFile_proxy::castTo(const std::type_info& type) {
    if (type == typeid(RemoteFile_proxy)) return static_cast<RemoteFile_proxy*>(this);
    return ORB_proxy::castTo(type);
}

void RemoteFile_proxy::packObject(PackedObject& image) {
    // The ORB_proxy part is a virtual base shared with the other parts of a Triple, so it is
    // written only when it is not yet in the image.
    if (ORB_firstInImage(image, static_cast<ORB_proxy*>(this))) ORB_proxy::packObject(image);
    image.putClassName("RemoteFile");
    image.endOfRecord();
}
