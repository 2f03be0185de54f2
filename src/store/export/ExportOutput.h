#pragma once

// ExportOutput: what an export makes, held until every byte of it is made,
// and the one way it reaches the disk: each file through FileReplace, so
// that a failed, cancelled or killed export leaves whatever stood there
// before, whole.

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

namespace exchange
{

/// One file of an export: its name in the target folder (empty for a target
/// that is the file itself) and its bytes, in the pieces they were made in.
struct OutputFile {
    QString name;
    std::vector<std::string> pieces;

    qsizetype size() const noexcept
    {
        qsizetype n = 0;
        for (const std::string &p : pieces)
            n += qsizetype(p.size());
        return n;
    }
    /// The bytes in one piece (for tests and small files).
    std::string joined() const
    {
        std::string all;
        all.reserve(std::size_t(size()));
        for (const std::string &p : pieces)
            all += p;
        return all;
    }
};

/// An entry, or an item of one, that a format could not hold and an export
/// left out: the facts, which Messages words (messages::leftOutText).
struct LeftOut {
    enum class Why {
        EmptyName,   ///< the format has no empty headword
        NameTooLong, ///< a headword longer than \a limit bytes in UTF-8
        BarInName,   ///< a "|", which ends the thesaurus's key
        BarInItem,   ///< a "|" in \a item, which would split the meaning
    };
    Why why = Why::EmptyName;
    QByteArray name; // the dictionary's bytes
    QByteArray item;
    qsizetype limit = 0;
    bool operator==(const LeftOut &) const = default;
};

/// What an export made.
struct Output {
    std::vector<OutputFile> files;
    /// How many entries went out.
    qsizetype entries = 0;
    /// What the format could not hold and was left out, in entry order.
    std::vector<LeftOut> leftOut;
};

/// Writes \a output to \a target: the one file to that path, or, when
/// \a toFolder, each file into that folder, made when missing. Every file
/// is written in full beside its old self before any replaces it. Throws
/// StoreError: "Cannot create file <path>", "Stream write error", or that
/// the folder cannot be made.
void writeOutput(const Output &output, const QString &target, bool toFolder);

} // namespace exchange
