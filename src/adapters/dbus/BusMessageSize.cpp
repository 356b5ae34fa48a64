// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/dbus/BusMessageSize.hpp"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QStringList>

namespace nimbletrace {
namespace {

// Adds up the size of a message's arguments by walking them recursively. The public
// argumentBytes() passes each argument to valueBytes(), which measures the types it knows and
// hands a QDBusArgument, Qt's form for a container it has not decoded, to the file-local
// argumentBytes(). That one steps through the container and gives its basic values back to
// valueBytes(), so nesting ends in text lengths or this flat eight bytes.
constexpr qsizetype fixedValueBytes = 8;

// Declared ahead because the two functions call each other.
qsizetype valueBytes(const QVariant& value);

qsizetype argumentBytes(const QDBusArgument& argument) {
    qsizetype total = 0;
    switch (argument.currentType()) {
        case QDBusArgument::BasicType:
        case QDBusArgument::VariantType:
            // asVariant() also moves the argument's read position on, which is what lets the loops
            // below reach atEnd().
            return valueBytes(argument.asVariant());
        case QDBusArgument::ArrayType:
            argument.beginArray();
            while (!argument.atEnd()) {
                total += argumentBytes(argument);
            }
            argument.endArray();
            return total;
        case QDBusArgument::StructureType:
            argument.beginStructure();
            while (!argument.atEnd()) {
                total += argumentBytes(argument);
            }
            argument.endStructure();
            return total;
        case QDBusArgument::MapType:
            argument.beginMap();
            while (!argument.atEnd()) {
                argument.beginMapEntry();
                // Key, then value, each read once. An entry with key "ab" and a variant holding
                // true gives 2 + 8 = 10.
                total += argumentBytes(argument);
                total += argumentBytes(argument);
                argument.endMapEntry();
            }
            argument.endMap();
            return total;
        case QDBusArgument::MapEntryType:
        case QDBusArgument::UnknownType:
            break;
    }
    return fixedValueBytes;
}

qsizetype valueBytes(const QVariant& value) {
    const auto type = value.metaType();
    if (type == QMetaType::fromType<QString>()) {
        // QString holds UTF-16 units, so its own size would be too small for non-ASCII text: "é"
        // is one unit but two bytes in UTF-8.
        return value.toString().toUtf8().size();
    }
    if (type == QMetaType::fromType<QByteArray>()) {
        return value.toByteArray().size();
    }
    if (type == QMetaType::fromType<QStringList>()) {
        qsizetype total = 0;
        for (const auto& text : value.toStringList()) {
            total += text.toUtf8().size();
        }
        return total;
    }
    if (type == QMetaType::fromType<QDBusObjectPath>()) {
        // Object paths are ASCII by the D-Bus specification, so characters and bytes agree.
        return qvariant_cast<QDBusObjectPath>(value).path().size();
    }
    if (type == QMetaType::fromType<QDBusSignature>()) {
        return qvariant_cast<QDBusSignature>(value).signature().size();
    }
    if (type == QMetaType::fromType<QDBusVariant>()) {
        return valueBytes(qvariant_cast<QDBusVariant>(value).variant());
    }
    if (type == QMetaType::fromType<QDBusArgument>()) {
        return argumentBytes(qvariant_cast<QDBusArgument>(value));
    }
    return fixedValueBytes;
}

}  // namespace

qsizetype BusMessageSize::argumentBytes(const QDBusMessage& message) {
    qsizetype total = 0;
    for (const auto& argument : message.arguments()) {
        total += valueBytes(argument);
    }
    return total;
}

}  // namespace nimbletrace
