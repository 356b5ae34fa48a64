// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "app/window/ReceiverBridge.hpp"

#include <QPointer>
#include <algorithm>
#include <string_view>
#include <vector>

#include "ReceiverBusNames.hpp"
#include "adapters/dbus/BusTrustedDevice.hpp"
#include "adapters/dbus/ReceiverBusProperties.hpp"
#include "app/window/UnixSeconds.hpp"
#include "app/window/ViewText.hpp"
#include "core/service/DiscoveryText.hpp"
#include "core/trust/ConnectionPINPolicy.hpp"

namespace nimbletrace {
namespace {

namespace Property = ReceiverBusNames::Property;

/// The window's name for a status kind.
ReceiverBridge::StatusKind statusKindOf(ReceiverStatus::Kind kind) {
    // Without a default case a compiler can warn when a kind is added and not mapped. `stopped`
    // leaves the switch and shares the last return, which also serves a value outside the four
    // cases.
    switch (kind) {
        case ReceiverStatus::Kind::connected:
            return ReceiverBridge::StatusKind::Connected;
        case ReceiverStatus::Kind::failed:
            return ReceiverBridge::StatusKind::Failed;
        case ReceiverStatus::Kind::waiting:
            return ReceiverBridge::StatusKind::Waiting;
        case ReceiverStatus::Kind::stopped:
            break;
    }
    return ReceiverBridge::StatusKind::Stopped;
}

/// Overwrites the characters of `text` in place, in every copy that shares them, then drops it.
void wipe(QString& text) {
    // False for a string with no allocated block of its own, such as a null one or one over
    // literal data, where writing could hit read-only memory.
    if (text.data_ptr().isMutable()) {
        // The const_cast is what reaches the shared characters: a call to `data()` would detach
        // first, so the zeros would land in a fresh private copy and the other holders would keep
        // the PIN.
        std::fill_n(const_cast<QChar*>(text.constData()), text.size(), QChar(u'\0'));
    }
    text.clear();
}

}  // namespace

// Destroying a QString frees its characters without overwriting them, so a bridge that goes away
// while the PIN is revealed has to wipe both forms itself.
ReceiverBridge::~ReceiverBridge() {
    wipe(revealedPIN_);
    wipe(spokenRevealedPIN_);
}

// Fetches the PIN afresh on each call and derives the spoken form from it, so the two stay in
// step. The old strings are wiped first because plain assignment would release their characters
// intact. With no valid PIN both end up empty, and the signal still goes out so that the views
// drop what they showed.
void ReceiverBridge::revealPIN() {
    wipe(revealedPIN_);
    wipe(spokenRevealedPIN_);
    // This string is later overwritten in place, so `readPIN` must hand out characters that nobody
    // else still needs.
    revealedPIN_ = connectionPIN();
    spokenRevealedPIN_ = ViewText::spokenPIN(revealedPIN_);
    Q_EMIT revealedPINChanged();
}

void ReceiverBridge::hidePIN() {
    // Nothing is revealed, so hiding again is harmless and sends no signal.
    if (revealedPIN_.isEmpty() && spokenRevealedPIN_.isEmpty()) {
        return;
    }
    wipe(revealedPIN_);
    wipe(spokenRevealedPIN_);
    Q_EMIT revealedPINChanged();
}

// The snapshot of the client's properties is taken first and the device list filled from it, so
// every getter has its value before a signal can arrive. From then on `take` is what changes
// `values_`. The client is held by reference and must outlive the bridge.
ReceiverBridge::ReceiverBridge(ReceiverClient& client, std::function<double()> now,
                               std::function<QString()> readPIN, QObject* parent)
    : QObject(parent),
      client_(client),
      now_(std::move(now)),
      readPIN_(std::move(readPIN)),
      values_(client.properties()) {
    reloadTrustedDevices();
    QObject::connect(&client_, &ReceiverClient::propertiesChanged, this, &ReceiverBridge::take);
    QObject::connect(&client_, &ReceiverClient::connectionPINChanged, this,
                     &ReceiverBridge::connectionPINChanged);
    // A PIN changed elsewhere while this one is shown: the view shows the new one.
    QObject::connect(this, &ReceiverBridge::connectionPINChanged, this, [this] {
        // The test keeps a hidden PIN hidden: only a reveal in progress is refreshed. This runs
        // both for the client's own signal and for the one `take` sends when the PIN's validity
        // changes. If the PIN is no longer valid, `revealPIN` leaves both strings empty, and later
        // changes do nothing until a view reveals it again.
        if (!revealedPIN_.isEmpty()) {
            revealPIN();
        }
    });
    QObject::connect(&client_, &ReceiverClient::invertIncomingScrollingRefused, this,
                     [this](const QString& message) {
                         setScrollingError(message);
                         // The toggle shows the value kept, not the one asked for.
                         Q_EMIT invertIncomingScrollingChanged();
                     });
    QObject::connect(&client_, &ReceiverClient::answeringChanged, this,
                     &ReceiverBridge::receiverAnsweringChanged);
}

// A property never told gives an invalid QVariant, which the getters turn into an empty string,
// false or 0. A getter that needs another default must ask `values_` itself, as `secretsReadable`
// does.
QVariant ReceiverBridge::value(QLatin1String name) const {
    return values_.value(name);
}

ReceiverBridge::StatusKind ReceiverBridge::statusKind() const {
    return statusKindOf(ReceiverBusProperties::statusFrom(values_).kind);
}

QString ReceiverBridge::statusDeviceID() const {
    return value(Property::ConnectedDeviceID).toString();
}

QString ReceiverBridge::statusDeviceName() const {
    return value(Property::ConnectedDeviceName).toString();
}

QString ReceiverBridge::statusMessage() const {
    return value(Property::StatusMessage).toString();
}

bool ReceiverBridge::hasConnectionPIN() const {
    return value(Property::HasValidConnectionPIN).toBool();
}

// Asks the store only while the receiver reports a valid PIN, and reads it again on each call, as
// nothing is cached here. The caller gets a plain string and has to wipe it.
QString ReceiverBridge::connectionPIN() const {
    return hasConnectionPIN() ? readPIN_() : QString();
}

int ReceiverBridge::connectionPINLength() const {
    QString pin = connectionPIN();
    // Taken before the wipe, which also clears the string and would leave a length of 0.
    const auto length = static_cast<int>(pin.size());
    wipe(pin);
    return length;
}

bool ReceiverBridge::hasAccessibilityPermission() const {
    return value(Property::HasPointerPermission).toBool();
}

double ReceiverBridge::inputEventCount() const {
    return static_cast<double>(value(Property::InputCount).toLongLong());
}

bool ReceiverBridge::invertIncomingScrolling() const {
    return value(Property::InvertIncomingScrolling).toBool();
}

// Does not touch `values_`: the property changes only when the receiver reports the new value
// through `take`. An earlier refusal is cleared before the call, so that a refusal with the same
// words counts as a change and is signalled again.
void ReceiverBridge::setInvertIncomingScrolling(bool invert) {
    setScrollingError({});
    client_.setInvertIncomingScrolling(invert);
}

void ReceiverBridge::setScrollingError(const QString& message) {
    if (scrollingError_ != message) {
        scrollingError_ = message;
        Q_EMIT scrollingErrorChanged();
    }
}

// An end time of 0, which a missing property also gives, means that no window is open.
bool ReceiverBridge::hasPairingWindowEnd() const {
    return value(Property::PairingWindowEndsAt).toLongLong() != 0;
}

double ReceiverBridge::pairingWindowEndsAt() const {
    return unixSeconds(value(Property::PairingWindowEndsAt).toLongLong());
}

bool ReceiverBridge::keepsSecretsInKeyring() const {
    return value(Property::KeepsSecretsInKeyring).toBool();
}

bool ReceiverBridge::secretsReadable() const {
    // A receiver that does not publish it reads its store as before.
    return values_.value(Property::SecretsReadable, true).toBool();
}

QString ReceiverBridge::advertisedName() const {
    return value(Property::AdvertisedName).toString();
}

// The state is the word "unavailable", one space, then a reason. The prefix is 12 characters long,
// so for "unavailable xyz" the text "xyz" goes to `warningDetail`. A state without that prefix,
// the bare word with no space after it included, gives no warning.
QString ReceiverBridge::advertisingWarning() const {
    static const QString unavailable = QStringLiteral("unavailable ");
    const auto state = value(Property::AdvertisingState).toString();
    if (!state.startsWith(unavailable)) {
        return {};
    }
    return QString::fromStdString(
        DiscoveryText::warningDetail(state.sliced(unavailable.size()).toStdString()));
}

// The answer's handler holds the bridge weakly: a window closed meanwhile hears nothing.
void ReceiverBridge::openPairingWindow() {
    client_.openPairingWindow([bridge = QPointer(this)](const ReceiverClient::Answer& answer) {
        if (bridge) {
            Q_EMIT bridge->pairingWindowAnswered(answer.accepted, answer.problem);
        }
    });
}

void ReceiverBridge::saveConnectionPIN(const QString& pin) {
    client_.saveConnectionPIN(pin, [bridge = QPointer(this)](const ReceiverClient::Answer& answer) {
        if (bridge) {
            Q_EMIT bridge->connectionPINSaveAnswered(answer.accepted, answer.problem);
        }
    });
}

// Lets a view check a PIN before saving; `saveConnectionPIN` itself passes on its text unchecked.
bool ReceiverBridge::isAcceptablePIN(const QString& pin) const {
    return ConnectionPINPolicy::isAcceptable(pin.toStdString());
}

// Reads from `values_`, so a new list must be merged there first. A missing property converts to
// an empty list, which clears the rows.
void ReceiverBridge::reloadTrustedDevices() {
    trustedDevices_.setDevices(
        qvariant_cast<QList<BusTrustedDevice>>(value(Property::TrustedDevices)));
}

// Works in two passes: first every new value is merged and the signals due are collected, then
// they are sent. A slot that reads several properties on one signal therefore sees the whole
// batch, never half of it.
void ReceiverBridge::take(const QVariantMap& changed) {
    using Signal = void (ReceiverBridge::*)();
    // Several names may share one signal: when Status and ConnectedDeviceName change together,
    // `statusChanged` goes out once. A property added to the bridge needs a row here, or its
    // binding is never refreshed.
    static const std::pair<QLatin1String, Signal> signalOf[] = {
        {Property::Status, &ReceiverBridge::statusChanged},
        {Property::StatusMessage, &ReceiverBridge::statusChanged},
        {Property::ConnectedDeviceID, &ReceiverBridge::statusChanged},
        {Property::ConnectedDeviceName, &ReceiverBridge::statusChanged},
        {Property::HasValidConnectionPIN, &ReceiverBridge::connectionPINChanged},
        {Property::HasPointerPermission, &ReceiverBridge::hasAccessibilityPermissionChanged},
        {Property::InputCount, &ReceiverBridge::inputEventCountChanged},
        {Property::InvertIncomingScrolling, &ReceiverBridge::invertIncomingScrollingChanged},
        {Property::PairingWindowEndsAt, &ReceiverBridge::pairingWindowChanged},
        {Property::KeepsSecretsInKeyring, &ReceiverBridge::keepsSecretsInKeyringChanged},
        {Property::SecretsReadable, &ReceiverBridge::secretsReadableChanged},
        {Property::AdvertisingState, &ReceiverBridge::advertisingChanged},
        {Property::AdvertisedName, &ReceiverBridge::advertisingChanged},
    };
    // Has to be read before the loop overwrites the count it is derived from.
    const bool hadReceivedInput = hasReceivedInput();
    std::vector<Signal> due;
    const auto isDue = [&due](Signal signal) {
        return std::find(due.begin(), due.end(), signal) != due.end();
    };
    for (auto entry = changed.constBegin(); entry != changed.constEnd(); ++entry) {
        // The client may repeat a value that is already held; skipping it keeps bindings from
        // running for nothing.
        if (values_.value(entry.key()) == entry.value()) {
            continue;
        }
        values_.insert(entry.key(), entry.value());
        for (const auto& [name, signal] : signalOf) {
            if (entry.key() == name && !isDue(signal)) {
                due.push_back(signal);
            }
        }
    }
    // The device list signals its own changes, and only real ones.
    if (changed.contains(Property::TrustedDevices)) {
        reloadTrustedDevices();
    }
    for (const auto signal : due) {
        Q_EMIT(this->*signal)();
    }
    // Only crossing between none and some counts: 0 to 3 signals, 3 to 4 does not, and a count
    // that falls back to 0 signals again.
    if (hadReceivedInput != hasReceivedInput()) {
        Q_EMIT hasReceivedInputChanged();
    }
}

}  // namespace nimbletrace
