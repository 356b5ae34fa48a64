// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <chrono>
#include <memory>
#include <string>

#include "WaylandPointerLog.hpp"
#include "adapters/pointer/portal/RemoteDesktopPortalSession.hpp"
#include "support/InMemorySecretItemAccess.hpp"

namespace nimbletrace::testing {
namespace {

// Tests how a RemoteDesktopPortalSession remembers consent through a restore token, against a fake
// portal steered over D-Bus. Control calls set the answer and interface version, close sessions or
// revoke consent, while counters report the dialogs shown and motions received. A test creates and
// destroys session objects over one secret store, so a token saved by one run is there for the
// next. The fake keeps its state between calls, so the tests compare its counters with a value
// read beforehand, and SetUp resets the answer and version.
QDBusMessage callFakePortal(const char* method, const QVariantList& arguments = {}) {
    auto call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                               QStringLiteral("/io/nimbletrace/test/FakePortal"),
                                               QStringLiteral("io.nimbletrace.test.FakePortal"),
                                               QString::fromLatin1(method));
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

// An error reply reads as 0, so a test that waits for the count to rise fails instead of passing
// by accident.
std::uint32_t consentDialogs() {
    const QDBusReply<uint> reply = callFakePortal("ConsentDialogs");
    return reply.isValid() ? reply.value() : 0;
}

std::uint32_t pointerMotions() {
    const QDBusReply<uint> reply = callFakePortal("PointerMotions");
    return reply.isValid() ? reply.value() : 0;
}

/// Remembered consent against a portal of interface version 2 (a fake: Debian 12's is version
/// 1). Each session object stands for one run of the receiver; the secret store outlives them.
class RemoteDesktopPortalSessionRestoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Needed for every test, since one test leaves the answer at false and another leaves the
        // version at 1.
        ASSERT_EQ(callFakePortal("SetConsent", {true}).type(), QDBusMessage::ReplyMessage)
            << "no fake portal: run the tests through run-with-fake-portal.sh";
        // The u suffix makes the argument an unsigned D-Bus integer; a plain 2 would be sent as a
        // signed one, which is another type on the bus.
        ASSERT_EQ(callFakePortal("SetVersion", {2u}).type(), QDBusMessage::ReplyMessage);
    }

    /// A session given the consent once, with its dialog.
    std::unique_ptr<RemoteDesktopPortalSession> consented() {
        auto session = run();
        // Read before the request, so that exactly one more dialog can be expected.
        const auto dialogs = consentDialogs();
        session->requestConsent();
        // EXPECT is used here because a fatal ASSERT needs a function that returns void, and this
        // one returns the session.
        EXPECT_TRUE(spinUntil([&] { return session->offersPointer(); }));
        EXPECT_EQ(consentDialogs(), dialogs + 1);
        return session;
    }

    static void closeSessionsAsAtLock() {
        ASSERT_EQ(callFakePortal("CloseSessions").type(), QDBusMessage::ReplyMessage);
    }

    // Every session gets the same store by pointer. It belongs to the fixture, so it outlives the
    // sessions that are local to a test body.
    std::unique_ptr<RemoteDesktopPortalSession> run() {
        return std::make_unique<RemoteDesktopPortalSession>(&secrets);
    }

    // Looks under the service and account names that the session class itself publishes, so the
    // test follows any change to them. Nothing found gives nullopt, which the tests read as
    // forgotten consent.
    std::optional<std::string> storedToken() {
        const auto read = secrets.readData(RemoteDesktopPortalSession::restoreTokenService,
                                           RemoteDesktopPortalSession::restoreTokenAccount);
        return read.isFound()
                   ? std::optional<std::string>(std::string(read.data().begin(), read.data().end()))
                   : std::nullopt;
    }

    // The condition never holds, so this runs the event loop for the full 300 ms. It gives an
    // unwanted dialog or restore the time to show up before a test asserts that there was none.
    static void wait() {
        spinUntil([] { return false; }, std::chrono::milliseconds(300));
    }

    InMemorySecretItemAccess secrets;
};

TEST_F(RemoteDesktopPortalSessionRestoreTest,
       AConsentGivenOnceRestoresAtTheNextStartWithoutADialog) {
    const auto dialogs = consentDialogs();
    {
        // The inner scope ends the first run before the second is created, as a restart would;
        // only the stored token is carried over.
        auto first = run();
        wait();
        EXPECT_FALSE(first->offersPointer()) << "nothing remembered yet: no session unasked";
        EXPECT_EQ(consentDialogs(), dialogs);
        first->requestConsent();
        ASSERT_TRUE(spinUntil([&] { return first->offersPointer(); }));
        EXPECT_EQ(consentDialogs(), dialogs + 1);
    }
    const auto firstToken = storedToken();
    ASSERT_TRUE(firstToken);

    auto second = run();
    EXPECT_TRUE(spinUntil([&] { return second->offersPointer(); }))
        << "the remembered consent did not restore the session";
    EXPECT_EQ(consentDialogs(), dialogs + 1) << "a restore must not show the dialog";
    ASSERT_TRUE(storedToken());
    // The restore has to replace the token it used. Were the old one still stored, the next start
    // would present a token already spent.
    EXPECT_NE(*storedToken(), *firstToken) << "a token restores once; the new one must be kept";
}

TEST_F(RemoteDesktopPortalSessionRestoreTest, ARevokedConsentThatTheUserDeclinesIsForgotten) {
    {
        auto first = run();
        first->requestConsent();
        ASSERT_TRUE(spinUntil([&] { return first->offersPointer(); }));
    }
    ASSERT_TRUE(storedToken());
    // Only the portal forgets here. The receiver still holds its token and will present it at the
    // next start.
    ASSERT_EQ(callFakePortal("RevokeRememberedConsent").type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(callFakePortal("SetConsent", {false}).type(), QDBusMessage::ReplyMessage);

    // Taken before the second run, whose constructor is enough to start the restore that leads to
    // the dialog.
    const auto dialogs = consentDialogs();
    {
        auto second = run();  // the portal asks again, and the user says no
        ASSERT_TRUE(spinUntil([&] { return consentDialogs() > dialogs; }));
        // The dialog is counted before its refusal has reached the session, so the answer gets
        // time to arrive.
        wait();
        EXPECT_FALSE(second->offersPointer());
    }
    EXPECT_FALSE(storedToken()) << "a spent token would ask again at every start";

    auto third = run();
    wait();
    // The one extra dialog is that of the second run; the third has no token left and stays quiet.
    EXPECT_EQ(consentDialogs(), dialogs + 1) << "a start after a refusal must not ask unasked";
}

TEST_F(RemoteDesktopPortalSessionRestoreTest, ASessionTheDesktopClosesComesBackWithoutADialog) {
    auto session = consented();
    int changes = 0;
    // Set after the first consent, so the count starts with the loss of the session: 1 when it
    // closes, 2 when it is back.
    session->setConsentChangeHandler([&] { ++changes; });
    const auto dialogs = consentDialogs();

    closeSessionsAsAtLock();
    // At least 1 rather than exactly 1, because the loss and the return may both be handled before
    // the condition is looked at again.
    ASSERT_TRUE(spinUntil([&] { return changes >= 1; })) << "the close went unnoticed";
    EXPECT_TRUE(spinUntil([&] { return session->offersPointer(); }, std::chrono::seconds(2)))
        << "the remembered consent did not bring the session back";
    EXPECT_EQ(changes, 2) << "lost, then back";
    EXPECT_EQ(consentDialogs(), dialogs);

    const auto motions = pointerMotions();
    // Offering the pointer is not proof enough: the motion has to arrive at the portal through the
    // new session.
    session->notifyPointerMotion(1.0, 1.0);
    EXPECT_TRUE(spinUntil([&] { return pointerMotions() > motions; }))
        << "the next move did not reach the restored session";
}

TEST_F(RemoteDesktopPortalSessionRestoreTest, ADesktopThatClosesEveryRestoreIsNotRestoredInALoop) {
    auto session = consented();
    int changes = 0;
    session->setConsentChangeHandler([&] { ++changes; });
    closeSessionsAsAtLock();
    // Both conditions matter: the second change has to be the return of the session, so that the
    // next close hits the restored one.
    ASSERT_TRUE(spinUntil([&] { return changes == 2 && session->offersPointer(); }));
    closeSessionsAsAtLock();  // the restored one closed too, before any input
    // The third change is the second loss. A fourth would be another restore, which the wait below
    // gives time to appear.
    ASSERT_TRUE(spinUntil([&] { return changes == 3; }));
    wait();
    EXPECT_FALSE(session->offersPointer()) << "restored again with no input between";

    const auto dialogs = consentDialogs();
    session->requestConsent();  // a controller's input asks again: the token still restores
    EXPECT_TRUE(spinUntil([&] { return session->offersPointer(); }));
    // The dialog count stays the same because the request is met from the stored token. Not
    // restoring by itself must not cost the user the remembered consent.
    EXPECT_EQ(consentDialogs(), dialogs);
}

TEST_F(RemoteDesktopPortalSessionRestoreTest,
       WithoutRememberedConsentAClosedSessionWaitsToBeAsked) {
    // Set before the session is created, so that all of its traffic meets a version 1 portal,
    // where consent is not remembered.
    ASSERT_EQ(callFakePortal("SetVersion", {1u}).type(), QDBusMessage::ReplyMessage);
    auto session = consented();
    const auto dialogs = consentDialogs();
    closeSessionsAsAtLock();
    ASSERT_TRUE(spinUntil([&] { return !session->offersPointer(); }));
    wait();
    EXPECT_EQ(consentDialogs(), dialogs) << "nobody asked: no dialog by itself";
    EXPECT_FALSE(session->offersPointer());

    session->requestConsent();
    EXPECT_TRUE(spinUntil([&] { return session->offersPointer(); }));
    // Unlike with version 2, the same request now costs a dialog.
    EXPECT_EQ(consentDialogs(), dialogs + 1);
}

TEST_F(RemoteDesktopPortalSessionRestoreTest, ThePortalKnowsTheReceiverByItsApplicationId) {
    // The identifier is read from the fake after a session exists, so it is the one the portal had
    // attached when that session was made.
    auto session = consented();
    const QDBusReply<QString> appId = callFakePortal("AppIdOfLastSession");
    ASSERT_TRUE(appId.isValid());
    EXPECT_EQ(appId.value().toStdString(), "io.nimbletrace.receiver")
        << "not registered, or registered after another call";
}

}  // namespace
}  // namespace nimbletrace::testing
