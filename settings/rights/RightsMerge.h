#pragma once

#include <QString>

#include <string>

// Ordering and merging of rights lists ("class\tvendor\tproduct\tserial\tright\t0\t\t1" lines
// joined by "\n"). A line's key is (class, vendor id, product id, serial); the right and
// the later fields do not count.
namespace detail {

// The key of one line, read the way strtol reads numbers: class in decimal, vendor and
// product ids in hexadecimal, then the serial (one tab skipped) up to the next tab or the
// end. The serial points into the line, which must outlive the key.
struct RightsKey
{
    long deviceClass = 0;
    long vendorId = 0;
    long productId = 0;
    const char *serial = "";

    static RightsKey read(const char *line);
};

// Strict order of two keys; serials compare byte by byte as signed, lower-cased bytes.
bool rightsKeyLess(const RightsKey &a, const RightsKey &b);

// The same order on two whole lines (NUL-terminated 8-bit text).
struct RightStrLess
{
    bool operator()(const char *a, const char *b) const
    {
        return rightsKeyLess(RightsKey::read(a), RightsKey::read(b));
    }
    bool operator()(const std::string &a, const std::string &b) const
    {
        return (*this)(a.c_str(), b.c_str());
    }
};

} // namespace detail

// Merges the sorted range [first1, last1) (the current lines) with the sorted range
// [first2, last2) (the new lines) into out, in the order less. Of two lines with equal keys,
// one from each range, only the second range's line is kept; each line of the second range
// replaces at most one line of the first.
template <typename InputIt1, typename InputIt2, typename Sequence, typename Less>
void mergeSequences(InputIt1 first1, InputIt1 last1, InputIt2 first2, InputIt2 last2, Sequence &out,
                    Less less)
{
    while (first1 != last1 && first2 != last2) {
        while (first1 != last1 && less(*first1, *first2)) {
            out.push_back(*first1);
            ++first1;
        }
        if (first1 == last1)
            break;
        bool appended = false;
        while (first2 != last2 && less(*first2, *first1)) {
            out.push_back(*first2);
            ++first2;
            appended = true;
        }
        if (!appended) {
            // Neither comes first: the same key. The new line replaces the current one.
            out.push_back(*first2);
            ++first1;
            ++first2;
        }
    }
    for (; first2 != last2; ++first2)
        out.push_back(*first2);
    for (; first1 != last1; ++first1)
        out.push_back(*first1);
}

// The current list with the new lines merged over it, in key order, lines joined by "\n"
// with none after the last. Both texts count up to their first NUL character; keys compare
// the lines' UTF-8 bytes, and every line kept comes back exactly as it went in.
QString mergeRightsLists(const QString &newList, const QString &currentList);
