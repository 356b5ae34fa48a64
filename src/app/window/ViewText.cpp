// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/window/ViewText.hpp"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>
#include <cmath>

#include "core/service/StatusHeadline.hpp"

namespace nimbletrace {
namespace {

constexpr double secondsPerMinute = 60;
constexpr double secondsPerHour = 60 * secondsPerMinute;
constexpr double secondsPerDay = 24 * secondsPerHour;
constexpr double secondsPerMonth = 30 * secondsPerDay;
constexpr double secondsPerYear = 365 * secondsPerDay;

QString countOf(qint64 count, const char* unit) {
    return QString::number(count) + ' ' + unit + (count == 1 ? "" : "s") + " ago";
}

/// The locale's long date pattern without the weekday and with the month name shortened:
/// "dddd, MMMM d, yyyy" becomes "MMM d, yyyy", "dddd d. MMMM yyyy" becomes "d. MMM yyyy".
QString abbreviatedPattern(const QLocale& locale) {
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*"));
    pattern.remove(weekday);
    pattern.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return pattern.trimmed();
}

}  // namespace

QString ViewText::countdownText(double endsAt, double now) {
    const double remaining = std::ceil(endsAt - now);
    const auto seconds = remaining < 1 ? 0 : static_cast<qint64>(remaining);
    return QStringLiteral("Closes in ") + QString::number(seconds) + QStringLiteral(" seconds");
}

QString ViewText::spokenPIN(const QString& pin) {
    QStringList characters;
    for (const QChar c : pin) {
        characters.append(QString(c));
    }
    return characters.join(QStringLiteral(", "));
}

QString ViewText::abbreviatedDate(double unixSeconds, const QLocale& locale) {
    const auto instant = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(unixSeconds)),
                                                       QTimeZone::systemTimeZone());
    return locale.toString(instant.date(), abbreviatedPattern(locale));
}

QString ViewText::pairedOnText(double createdAt) {
    return QStringLiteral("Paired on ") + abbreviatedDate(createdAt, QLocale());
}

QString ViewText::statusHeadline(bool hasConnectionPIN, const QString& statusKind,
                                 bool isPairingWindowOpen) {
    using Kind = ReceiverStatus::Kind;
    const Kind kind = statusKind == QLatin1String("connected") ? Kind::connected
                      : statusKind == QLatin1String("failed")  ? Kind::failed
                      : statusKind == QLatin1String("waiting") ? Kind::waiting
                                                               : Kind::stopped;
    const auto headline = nimbletrace::statusHeadline(hasConnectionPIN, kind, isPairingWindowOpen);
    return QString::fromUtf8(headline.data(), static_cast<qsizetype>(headline.size()));
}

QString ViewText::elapsedText(double then, double now) {
    const double elapsed = std::max(0.0, now - then);
    if (elapsed < secondsPerMinute) {
        return QStringLiteral("just now");
    }
    if (elapsed < secondsPerHour) {
        return countOf(static_cast<qint64>(elapsed / secondsPerMinute), "minute");
    }
    if (elapsed < secondsPerDay) {
        return countOf(static_cast<qint64>(elapsed / secondsPerHour), "hour");
    }
    if (elapsed < secondsPerMonth) {
        return countOf(static_cast<qint64>(elapsed / secondsPerDay), "day");
    }
    if (elapsed < secondsPerYear) {
        return countOf(static_cast<qint64>(elapsed / secondsPerMonth), "month");
    }
    return countOf(static_cast<qint64>(elapsed / secondsPerYear), "year");
}

}  // namespace nimbletrace
