#pragma once

// MythesExport: the dictionary as a thesaurus for LibreOffice (MyThes):
// "th_ru_RU_v2.dat", its index "th_ru_RU_v2.idx", and "<title>.oxt", the
// extension that installs both with one double-click.
//
// Every word with synonyms or antonyms is one entry: its synonyms one
// meaning, its antonyms another labelled «(антоним)». MyThes finds an entry
// by binary search over the index, by exact bytes: so the keys are the words
// in small letters, sorted by bytes, and words alike but for case share one
// entry. Both files are UTF-8 with no byte-order mark (the first line names
// the encoding), lines end with LF, the index's offsets count bytes of the
// data file, and an index line holds at most 200 bytes.

#include "ExportOutput.h"
#include "ExportSource.h"

namespace exchange
{

/// The label of the antonyms' meaning.
inline constexpr const char *kMythesAntonyms = "(антоним)";
/// The label of the synonyms' meaning.
inline constexpr const char *kMythesSynonyms = "-";

/// The thesaurus of \a source (collected), for the language \a locale
/// ("ru_RU"). A word or an item that the format cannot hold (a "|" in it, an
/// index line too long) is left out and said so in Output::leftOut. Throws
/// Cancelled.
Output writeMythes(const ExportSource &source, Progress *progress = nullptr,
                   const QString &locale = QStringLiteral("ru_RU"));

} // namespace exchange
