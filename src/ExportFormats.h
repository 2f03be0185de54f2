#pragma once

// ExportFormats: the formats a dictionary can be exported to, in one table
// that the command line (--export, --help) and the export window both read,
// and the one way an export runs: collect the entries, make the format's
// bytes, write them out whole.
//
// A new format is one more row of the table in ExportFormats.cpp.

#include "store/export/ExportOutput.h"
#include "store/export/ExportSource.h"

#include <QString>

#include <functional>
#include <vector>

class LineList;

namespace exportformats
{

struct Format {
    /// The name on the command line: "csv".
    QString id;
    /// What the export window's list and --help say of it.
    QString caption;
    /// For a format written to one file: the file dialog's filter, its
    /// extension first ("Таблица CSV (*.csv)"). Empty for a format whose
    /// files go into a folder, named after the dictionary.
    QString fileFilter;
    /// Makes the format's bytes from the collected entries.
    std::function<exchange::Output(const exchange::ExportSource &, exchange::Progress *)> write;
    /// Whether the format needs a QGuiApplication (fonts, painting).
    bool needsGui = false;

    bool toFolder() const { return fileFilter.isEmpty(); }
    /// The extension of the file the format writes, with its dot; empty for
    /// a folder.
    QString extension() const;
};

/// Every format, in the order the window and --help list them.
const std::vector<Format> &all();
/// The format named \a id on the command line; null when none is.
const Format *find(const QString &id);

/// Exports \a lines, the dictionary \a title (its file's base name), to
/// \a target (a file, or a folder made when missing) in \a format. Returns
/// what went out and what was left out. Throws StoreError on failure and
/// exchange::Cancelled when \a progress asks; nothing is written then.
exchange::Output run(const Format &format, const LineList &lines, const QString &title,
                     const QString &target, exchange::Progress *progress = nullptr);

/// `lexomir --export FORMAT DICTIONARY OUT`: loads \a dictionary and exports
/// it. Prints what was left out, or the failure, in Russian on standard
/// error; returns the exit code, 0 on success.
int runFromCommandLine(const QString &format, const QString &dictionary, const QString &target);

} // namespace exportformats
