// The answer parser's tags as the receive path and the editor ask for them;
// plain functions on bytes, without the worker.
#include "answertags.h"

#include "common.h"

#include <QByteArrayView>

#include <algorithm>
#include <iterator>

namespace answers {

// This is a linear scan where a key found anywhere in the tag wins, so table order decides. For
// example, "$getethstatus#" meets "ethstatus" before "eth". The result points into the static
// table.
const KeyRow *keyRowOf(const QByteArray &tag)
{
    const KeyRow *row = std::find_if(std::begin(kAnswerKeys), std::end(kAnswerKeys),
                                     [&tag](const KeyRow &r) { return tag.contains(r.key); });
    return row == std::end(kAnswerKeys) ? nullptr : row;
}

bool isAnswerTag(const QByteArray &tag)
{
    // A tag needs at least one character between "$" and "#".
    if (!tag.startsWith('$') || !tag.endsWith('#') || tag.size() < 3)
        return false;
    QByteArrayView name = QByteArrayView(tag).sliced(1, tag.size() - 2);
    // Strips one prefix. "$getsrn#" becomes "srn", while "$get#" leaves an empty name that matches
    // no key.
    if (name.startsWith("get") || name.startsWith("set"))
        name = name.sliced(3);
    // Whole-name equality, unlike keyRowOf's substring test, so "$north#" is rejected here.
    return std::any_of(std::begin(kAnswerKeys), std::end(kAnswerKeys),
                       [name](const KeyRow &r) { return name == QByteArrayView(r.key); });
}

QList<QByteArray> commandTags(const QByteArray &command)
{
    const QByteArray text = command.trimmed();
    const int hash = text.indexOf('#');
    // A hash before index 2 rejects "$#". Text after the first "#" is dropped, so "$getprt#1"
    // yields "$getprt#" and "$prt#".
    if (!text.startsWith('$') || hash < 2)
        return {};
    const QByteArray tag = text.left(hash + 1);
    QList<QByteArray> tags{tag};
    const QByteArray name = tag.mid(1, tag.size() - 2);
    // "$get#" alone gives no second tag.
    if (name.size() > 3 && (name.startsWith("get") || name.startsWith("set")))
        tags.append('$' + name.mid(3) + '#');
    return tags;
}

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool readInteger(const QByteArray &text, qint64 min, qint64 max, qint64 &out)
{
    QByteArrayView digits(text);
    if (min < 0 && digits.startsWith('-'))
        digits = digits.sliced(1);
    // More than 18 digits is out of every range asked for, and would overflow.
    if (digits.isEmpty() || digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), isDigit))
        return false;
    bool ok = false;
    // The full text is converted, sign included. With min 0 a leading "-" stays in digits and
    // fails the digit test.
    const qint64 n = text.toLongLong(&ok, 10);
    if (!ok || n < min || n > max)
        return false;
    out = n;
    return true;
}

bool readDecimal(const QByteArray &text, double min, double max, double &out)
{
    QByteArrayView body(text);
    if (body.startsWith('-') || body.startsWith('+'))
        body = body.sliced(1);
    const qsizetype point = body.indexOf('.');
    const QByteArrayView whole = point < 0 ? body : body.first(point);
    const QByteArrayView fraction = point < 0 ? QByteArrayView() : body.sliced(point + 1);
    // The whole part must be nonempty, so ".5" fails while "5." passes. A second "." lands in
    // fraction and fails. Example: "-1.25" gives whole "1", fraction "25", and d is -1.25.
    if (whole.isEmpty() || whole.size() > 18 || !std::all_of(whole.begin(), whole.end(), isDigit)
        || !std::all_of(fraction.begin(), fraction.end(), isDigit))
        return false;
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok || d < min || d > max)
        return false;
    out = d;
    return true;
}

bool readOctets(const QByteArray &text, int count, QList<QByteArray> &out)
{
    const QList<QByteArray> parts = text.split('.');
    if (parts.size() != count)
        return false;
    qint64 octet = 0;
    for (const QByteArray &part : parts) {
        if (!readInteger(part, 0, 255, octet))
            return false;
    }
    out = parts;
    return true;
}

bool isBaudRateText(const QByteArray &text)
{
    qint64 rate = 0;
    // front() is reached only after readInteger succeeded, so text is nonempty. A leading zero
    // such as "0115200" is rejected.
    return readInteger(text, 1, 1000000000, rate) && text.front() != '0' && BAUD_LIST.contains(static_cast<int32_t>(rate));
}

} // namespace answers
