// The answer parser's tags as the receive path and the editor ask for them;
// plain functions on bytes, without the worker.
#include "answertags.h"

#include <QByteArrayView>

#include <algorithm>
#include <iterator>

namespace answers {

const KeyRow *keyRowOf(const QByteArray &tag)
{
    const KeyRow *row = std::find_if(std::begin(kAnswerKeys), std::end(kAnswerKeys),
                                     [&tag](const KeyRow &r) { return tag.contains(r.key); });
    return row == std::end(kAnswerKeys) ? nullptr : row;
}

bool isAnswerTag(const QByteArray &tag)
{
    if (!tag.startsWith('$') || !tag.endsWith('#') || tag.size() < 3)
        return false;
    QByteArrayView name = QByteArrayView(tag).sliced(1, tag.size() - 2);
    if (name.startsWith("get") || name.startsWith("set"))
        name = name.sliced(3);
    return std::any_of(std::begin(kAnswerKeys), std::end(kAnswerKeys),
                       [name](const KeyRow &r) { return name == QByteArrayView(r.key); });
}

QList<QByteArray> commandTags(const QByteArray &command)
{
    const QByteArray text = command.trimmed();
    const int hash = text.indexOf('#');
    if (!text.startsWith('$') || hash < 2)
        return {};
    const QByteArray tag = text.left(hash + 1);
    QList<QByteArray> tags{tag};
    const QByteArray name = tag.mid(1, tag.size() - 2);
    if (name.size() > 3 && (name.startsWith("get") || name.startsWith("set")))
        tags.append('$' + name.mid(3) + '#');
    return tags;
}

} // namespace answers
