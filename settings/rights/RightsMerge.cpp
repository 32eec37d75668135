#include "RightsMerge.h"

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace detail {

RightsKey RightsKey::read(const char *line)
{
    RightsKey key;
    // strtol leaves the end where it started when it finds no digits, so a missing field
    // reads as 0 and the next one is read from the same place.
    char *end = nullptr;
    const char *at = line;
    key.deviceClass = std::strtol(at, &end, 10);
    at = end;
    key.vendorId = std::strtol(at, &end, 16);
    at = end;
    key.productId = std::strtol(at, &end, 16);
    at = end;
    if (*at == '\t')
        ++at;
    key.serial = at;
    return key;
}

namespace {

inline signed char lowered(char byte)
{
    const auto value = static_cast<signed char>(byte);
    return value >= 'A' && value <= 'Z' ? static_cast<signed char>(value + ('a' - 'A')) : value;
}

// <0, 0 or >0. The end of a serial (a tab or the end of the line) takes part as a byte, so
// "abc" at the end of a line and "abc" before a tab are different keys.
int compareSerials(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        const signed char x = lowered(*a);
        const signed char y = lowered(*b);
        if (x != y)
            return x < y ? -1 : 1;
        if (*a == '\0' || *a == '\t')
            return 0;
    }
}

} // namespace

bool rightsKeyLess(const RightsKey &a, const RightsKey &b)
{
    if (a.deviceClass != b.deviceClass)
        return a.deviceClass < b.deviceClass;
    if (a.vendorId != b.vendorId)
        return a.vendorId < b.vendorId;
    if (a.productId != b.productId)
        return a.productId < b.productId;
    return compareSerials(a.serial, b.serial) < 0;
}

} // namespace detail

namespace {

// A line of a list, with its key read once: sorting a large list would otherwise read
// every key again on each comparison. The key is read from the line's UTF-8 form; the text
// is the line itself, so the merge gives back every line exactly as it came.
struct KeyedLine
{
    detail::RightsKey key;
    QStringView text;
};

struct KeyedLineLess
{
    bool operator()(const KeyedLine &a, const KeyedLine &b) const
    {
        return detail::rightsKeyLess(a.key, b.key);
    }
};

// The output sequence of the merge: each line appended to one text, "\n" between two.
struct JoinedLines
{
    QString text;
    bool empty = true;

    void push_back(const KeyedLine &line)
    {
        if (!empty)
            text.append(QLatin1Char('\n'));
        text.append(line.text);
        empty = false;
    }
};

// One list cut into lines: the text up to its first NUL, its UTF-8 form with every "\n"
// replaced by a NUL (the keys point into it), and the lines. Every line counts, empty ones
// in the middle and a last one without "\n" included; a final "\n" starts no further line.
struct SplitList
{
    QStringView text;
    QByteArray bytes;
    std::vector<KeyedLine> lines;

    explicit SplitList(const QString &list)
    {
        text = list;
        const qsizetype nul = text.indexOf(QChar(u'\0'));
        if (nul >= 0)
            text.truncate(nul);
        // UTF-8, not the local 8-bit form: keys of serials outside ASCII compare by their
        // UTF-8 bytes whatever the locale.
        bytes = text.toUtf8();

        char *data = bytes.data();
        const qsizetype size = bytes.size();
        lines.reserve(size_t(text.count(u'\n')) + 1);
        // "\n" is one byte in UTF-8 and one unit in UTF-16, and no other character holds
        // it: the two forms have the same lines.
        qsizetype byteStart = 0;
        qsizetype charStart = 0;
        while (byteStart < size) {
            const auto *newline = static_cast<const char *>(
                std::memchr(data + byteStart, '\n', size_t(size - byteStart)));
            const qsizetype byteEnd = newline ? newline - data : size;
            qsizetype charEnd = text.indexOf(u'\n', charStart);
            if (charEnd < 0)
                charEnd = text.size();
            data[byteEnd] = '\0';
            lines.push_back(KeyedLine{detail::RightsKey::read(data + byteStart),
                                      text.mid(charStart, charEnd - charStart)});
            byteStart = byteEnd + 1;
            charStart = charEnd + 1;
        }
    }
};

} // namespace

QString mergeRightsLists(const QString &newList, const QString &currentList)
{
    SplitList added(newList);
    SplitList current(currentList);
    std::sort(current.lines.begin(), current.lines.end(), KeyedLineLess());
    std::sort(added.lines.begin(), added.lines.end(), KeyedLineLess());

    JoinedLines joined;
    joined.text.reserve(added.text.size() + current.text.size() + 1);
    mergeSequences(current.lines.begin(), current.lines.end(), added.lines.begin(),
                   added.lines.end(), joined, KeyedLineLess());
    return joined.text;
}
