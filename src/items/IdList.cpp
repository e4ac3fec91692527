/*
 * Splits, parses and rejoins ID text. SqlIdList runs the parser and then the formatter, so "+007,
 * 7" comes out as "7,7": order and duplicates survive, while signs of positive numbers and leading
 * zeros do not.
 */
#include "items/IdList.h"

#include "shell/KivoError.h"

#include <QStringList>

namespace kivo {

std::vector<int64_t> ParseIdList(const QString& ids) {
    std::vector<int64_t> result;
    for (const QString& entry : ids.split(QLatin1Char(','))) {
        const QString trimmed = entry.trimmed();
        if (trimmed.isEmpty())
            continue;
        bool ok = false;
        const qlonglong id = trimmed.toLongLong(&ok);
        // At most 40 characters of the entry are quoted, which bounds the message's length.
        if (!ok)
            throw EKivoError(QStringLiteral("'%1' is not a valid item ID").arg(trimmed.left(40)));
        result.push_back(id);
    }
    return result;
}

QString FormatIdList(const std::vector<int64_t>& ids) {
    QStringList texts;
    texts.reserve(qsizetype(ids.size()));
    for (int64_t id : ids)
        texts.append(QString::number(id));
    return texts.join(QLatin1Char(','));
}

QString SqlIdList(const QString& ids) {
    const std::vector<int64_t> parsed = ParseIdList(ids);
    return parsed.empty() ? QStringLiteral("0") : FormatIdList(parsed);
}

}  // namespace kivo
