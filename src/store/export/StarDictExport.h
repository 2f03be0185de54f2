#pragma once

// StarDictExport: the dictionary for StarDict's readers (GoldenDict,
// KOReader, sdcv): "<title>.ifo", "<title>.idx" and "<title>.dict.dz".
//
// Each entry is one article of simple HTML (sametypesequence=h, see
// EntryHtml) with its synonyms and antonyms as "bword://" links. The readers
// look a word up by binary search over the ".idx", comparing as StarDict
// does: ASCII letters without regard to case, then plain bytes; an index in
// any other order (a Russian "natural" one, say) hides most words, though
// stardict-verify may still call it safe. So the index is sorted exactly so,
// whatever order the word list has; the articles stay in the word list's
// order in the ".dict.dz", which is dictzip.

#include "ExportOutput.h"
#include "ExportSource.h"

#include <QByteArrayView>

namespace exchange
{

/// StarDict's order of two headwords (UTF-8): <0, 0 or >0.
int stardictCompare(QByteArrayView a, QByteArrayView b) noexcept;

/// The three files of \a source (collected). A name StarDict cannot hold
/// (empty, or of 256 bytes or more in UTF-8) is left out and said so in
/// Output::leftOut. Throws Cancelled, and StoreError of kind TooLarge for
/// articles past what dictzip holds.
Output writeStarDict(const ExportSource &source, Progress *progress = nullptr);

} // namespace exchange
