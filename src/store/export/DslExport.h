#pragma once

// DslExport: the dictionary as a DSL source file, the text format that
// GoldenDict and PyGlossary read (and Lingvo compiles). UTF-16LE with a
// byte-order mark and CR LF: GoldenDict indexes UTF-8 without a mark and
// then finds nothing. A headword stands at the start of a line, its
// article's lines below it start with a tab; synonyms and antonyms are
// [ref]word[/ref] links (PyGlossary shows <<word>> as it stands), and the
// characters DSL gives a meaning (\ [ ] { } ~ @ # ^, and in a headword also
// the parentheses of an optional part) are escaped with a backslash.

#include "ExportOutput.h"
#include "ExportSource.h"

namespace exchange
{

/// The DSL file of \a source (collected). An entry with an empty name is
/// left out and said so in Output::leftOut. Throws Cancelled.
Output writeDsl(const ExportSource &source, Progress *progress = nullptr);

} // namespace exchange
