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
// every key again on each comparison.
struct KeyedLine
{
    detail::RightsKey key;
    const char *text;
    qsizetype size;
};

struct KeyedLineLess
{
    bool operator()(const KeyedLine &a, const KeyedLine &b) const
    {
        return detail::rightsKeyLess(a.key, b.key);
    }
};

// UTF-8 both ways: serials outside ASCII must come back as they went in.
QByteArray toBytes(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return (nul < 0 ? QStringView(text) : QStringView(text).left(nul)).toUtf8();
}

// Cuts the buffer into NUL-terminated lines in place. Every line counts, empty ones in the
// middle and a last one without "\n" included; a final "\n" starts no further line.
std::vector<KeyedLine> splitLines(QByteArray &buffer)
{
    std::vector<KeyedLine> lines;
    char *data = buffer.data();
    const qsizetype size = buffer.size();
    lines.reserve(size_t(buffer.count('\n')) + 1);
    qsizetype start = 0;
    while (start < size) {
        const char *newline =
            static_cast<const char *>(std::memchr(data + start, '\n', size_t(size - start)));
        const qsizetype end = newline ? newline - data : size;
        data[end] = '\0';
        lines.push_back(
            KeyedLine{detail::RightsKey::read(data + start), data + start, end - start});
        start = end + 1;
    }
    return lines;
}

} // namespace

QString mergeRightsLists(const QString &newList, const QString &currentList)
{
    QByteArray newBytes = toBytes(newList);
    QByteArray currentBytes = toBytes(currentList);
    std::vector<KeyedLine> newLines = splitLines(newBytes);
    std::vector<KeyedLine> currentLines = splitLines(currentBytes);

    std::sort(currentLines.begin(), currentLines.end(), KeyedLineLess());
    std::sort(newLines.begin(), newLines.end(), KeyedLineLess());

    std::vector<KeyedLine> merged;
    merged.reserve(currentLines.size() + newLines.size());
    mergeSequences(currentLines.begin(), currentLines.end(), newLines.begin(), newLines.end(),
                   merged, KeyedLineLess());

    qsizetype total = 0;
    for (const KeyedLine &line : merged)
        total += line.size + 1;
    QByteArray joined;
    joined.reserve(total);
    for (size_t i = 0; i < merged.size(); ++i) {
        if (i > 0)
            joined.append('\n');
        joined.append(merged[i].text, merged[i].size);
    }
    return QString::fromUtf8(joined);
}
