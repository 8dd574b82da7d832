// Version information and banners: derivation of the label parts and the database-system
// letter, and the two banner texts.
#include "base/Banner.h"

#include "base/CharClass.h"
#include "base/KeyNames.h"
#include "base/ZQEnvironment.h"

#include <memory>

namespace {

// The version constants of the build.
constexpr char buildVersionLabel[] = "V7.1.1";
constexpr char buildDateLabel[] = "Fri Nov 28 19:38:21  1997";

// The text of dbmsInfo when ZQ_dbms is unset.
constexpr char unknownDbms[] = "?";

struct DbmsLetter {
    const char* name;
    const char* letter;
};
constexpr DbmsLetter dbmsLetters[] = {
    {ZQDbms::ingres, "A"}, {ZQDbms::informix, "B"}, {ZQDbms::sybase, "D"},
    {ZQDbms::oracle, "E"}, {ZQDbms::sqlany, "F"},
};

// The two fallbacks differ on purpose: deriveVersionInfo adds no suffix for "?" but still adds the
// "-" for an empty letter.
String letterOf(const String* dbms) {
    if (dbms == nullptr) return String(unknownDbms);
    for (const DbmsLetter& known : dbmsLetters)
        if (*dbms == known.name) return String(known.letter);
    return String();
}

// The version information once derived (null before).
std::unique_ptr<const VersionInfo>& derivedVersionInfo() {
    // Handed out by reference, so that forgetVersionInfo resets the same pointer that
    // processVersionInfo fills.
    static std::unique_ptr<const VersionInfo> info;
    return info;
}

const VersionInfo& processVersionInfo() {
    std::unique_ptr<const VersionInfo>& info = derivedVersionInfo();
    // ZQ_dbms is read only when nothing is stored yet; a later change to it goes unnoticed until
    // forgetVersionInfo is called.
    if (!info) {
        const ZQVar* dbms = ZQUBEnvironment::instance()->getVar(String(ZQKey::dbms));
        info.reset(new VersionInfo(
            deriveVersionInfo(buildVersionLabel, buildDateLabel, dbms ? &dbms->value() : nullptr)));
    }
    return *info;
}

String& rememberedBannerName() {
    static String name;
    return name;
}

String capitalised(const String& name) {
    String text = name;
    // The test for an empty name must come before text[0] is read. The casts pass the byte value,
    // and bytes above 127 belong to no class, so they stay as they are.
    if (!text.isEmpty() && CharClass::islower(static_cast<unsigned char>(text[0])))
        text[0] = static_cast<char>(CharClass::toUpper(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace

VersionInfo deriveVersionInfo(const char* label, const char* date, const String* dbms) {
    VersionInfo info;
    info.dbmsInfo = letterOf(dbms);
    info.dateLabel = date;
    info.versionLabel = label;
    const String& text = info.versionLabel;
    int first = text.index('.');
    int last = text.rindex('.');
    // For "V7.1.1" the dots are at 2 and 4: major is the one character from 1 ("7"), minor the one
    // from 3 ("1"), maintenance the rest from 5 ("1"). With a single dot, as in "V7.1", first
    // equals last and minor stays empty. Without a dot behind the first character all three stay
    // empty.
    if (first > 0) {
        info.majorVersion = String(text.chars() + 1, unsigned(first - 1));
        if (last > first) info.minorVersion = String(text.chars() + first + 1, unsigned(last - first - 1));
        info.maintVersion = String(text.chars() + last + 1);
    }
    // Must follow the splitting above: text refers to this same label, so an earlier suffix would
    // end up in maintVersion, as "1-F".
    if (info.dbmsInfo != unknownDbms) info.versionLabel += '-' + info.dbmsInfo;
    return info;
}

const String& versionLabel() { return processVersionInfo().versionLabel; }
const String& dateLabel() { return processVersionInfo().dateLabel; }
const String& majorVersion() { return processVersionInfo().majorVersion; }
const String& minorVersion() { return processVersionInfo().minorVersion; }
const String& maintVersion() { return processVersionInfo().maintVersion; }
const String& dbmsInfo() { return processVersionInfo().dbmsInfo; }

String startBanner(const char* name) {
    // The name is kept as given; endBanner capitalises it again for itself.
    rememberedBannerName() = name;
    return capitalised(String(name)) + " " + versionLabel() + "\t" + dateLabel();
}

String endBanner(const char* name) {
    // Without an earlier start banner the remembered name is empty, and the text begins with the
    // blank.
    String used = name ? String(name) : rememberedBannerName();
    return capitalised(used) + " " + versionLabel() + " finished";
}

void forgetVersionInfo() {
    // Only the version values are dropped; the remembered banner name stays.
    derivedVersionInfo().reset();
}
