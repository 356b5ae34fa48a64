// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
// The bus object answers exactly the methods and properties of the interface's XML file, read
// here on its own rather than through the names the build generates from it.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>
#include <algorithm>
#include <memory>

#include "adapters/dbus/ReceiverBusObject.hpp"
#include "core/service/ReceiverService.hpp"
#include "support/FakePorts.hpp"
#include "support/FakeTransport.hpp"
#include "support/InMemorySecretItemAccess.hpp"
#include "support/ManualScheduler.hpp"
#include "support/RecordingPointerSink.hpp"

namespace nimbletrace::testing {
namespace {

/// The names of the interface's members of one kind ("method", "property"), sorted.
QStringList namesInTheXml(const QString& kind) {
    QFile file(QStringLiteral(NIMBLETRACE_INTERFACE_XML));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList names;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == kind) {
            names.append(xml.attributes().value(QStringLiteral("name")).toString());
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    names.sort();
    return names;
}

QStringList sorted(QStringList names) {
    names.sort();
    return names;
}

class ReceiverBusNamesTest : public ::testing::Test {
  protected:
    ManualScheduler scheduler;
    InMemorySecretItemAccess secrets;
    FakeTransport transport;
    FakeServiceAdvertiser advertiser;
    RecordingPointerSink pointer;
    FakePointerPermission permission;
    FakePreferences preferences;
    std::shared_ptr<ReceiverService> service =
        ReceiverService::create({scheduler, secrets, transport, advertiser, pointer, permission,
                                 preferences, "Test Desktop", nullptr},
                                ReceiverServiceConfiguration::standard());
};

TEST_F(ReceiverBusNamesTest, TheSearchFindsTheInterfacesMembers) {
    EXPECT_GE(namesInTheXml(QStringLiteral("method")).size(), 10);
    EXPECT_GE(namesInTheXml(QStringLiteral("property")).size(), 15);
}

TEST_F(ReceiverBusNamesTest, TheDispatchAnswersExactlyTheMethodsOfTheXml) {
    EXPECT_EQ(sorted(ReceiverBusObject::answeredMethodNames()),
              namesInTheXml(QStringLiteral("method")));
}

TEST_F(ReceiverBusNamesTest, GetAllAnswersExactlyThePropertiesOfTheXml) {
    const ReceiverBusObject object(*service, {});
    EXPECT_EQ(sorted(object.currentValues().keys()), namesInTheXml(QStringLiteral("property")));
}

}  // namespace
}  // namespace nimbletrace::testing
