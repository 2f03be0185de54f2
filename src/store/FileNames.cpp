#include "FileNames.h"

#include <QStringList>

namespace filenames
{

namespace
{

// The characters Windows refuses in a name (the slashes are told apart:
// they lead out of the folder).
constexpr char16_t kForbidden[] = u"<>:\"|?*";

// Windows keeps these for devices; a name is one of them when the part before
// its first dot is, trailing spaces ignored ("nul .txt" opens the device).
bool isReservedDevice(const QString &name)
{
    QString stem = name.section(u'.', 0, 0);
    while (stem.endsWith(u' '))
        stem.chop(1);
    stem = stem.toUpper();
    static const QStringList plain = {QStringLiteral("CON"),    QStringLiteral("PRN"),
                                      QStringLiteral("AUX"),    QStringLiteral("NUL"),
                                      QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (plain.contains(stem))
        return true;
    if (stem.size() != 4 || !(stem.startsWith(u"COM") || stem.startsWith(u"LPT")))
        return false;
    // COM0 to COM9 and the superscript ¹ ² ³ that Windows counts as digits here.
    const QChar digit = stem.at(3);
    return (digit >= u'0' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' ||
           digit == u'\u00B3';
}

} // namespace

NameCheck whyNotPortable(const QString &name)
{
    if (name.contains(u'/') || name.contains(u'\\') || name == u"." || name == u"..")
        return {NameProblem::LeavesTheFolder, {}, {}};
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return {NameProblem::ControlCharacter, c, {}};
        for (const char16_t forbidden : kForbidden) {
            if (forbidden != 0 && c == QChar(forbidden))
                return {NameProblem::ForbiddenCharacter, c, {}};
        }
    }
    if (name.endsWith(u'.') || name.endsWith(u' '))
        return {NameProblem::TrailingDotOrSpace, {}, {}};
    if (isReservedDevice(name))
        return {NameProblem::ReservedDevice, {}, name.section(u'.', 0, 0).trimmed()};
    return {};
}

} // namespace filenames
