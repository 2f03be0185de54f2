#pragma once

// Helpers for the store tests: line lists from bytes and back, on top of the
// file and byte helpers every test shares.

#include "store/LineList.h"
#include "support/TestKit.h"

#include <QByteArray>

#include <vector>

namespace storetest
{

using testkit::cp;
using testkit::readFile;
using testkit::visible;
using testkit::writeFile;

inline std::vector<QByteArray> linesOf(const LineList &list)
{
    std::vector<QByteArray> out;
    for (qsizetype i = 0; i < list.count(); ++i)
        out.push_back(list.line(i).toByteArray());
    return out;
}

inline LineList listOf(const QByteArray &text)
{
    LineList list;
    list.setText(text);
    return list;
}

} // namespace storetest
