#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Seeds are small realistic inputs: wire lines of every kind, pair and resume conversations,
trusted device items in their stored JSON form (legacy and revoked lists included) and PINs.
The session and store targets read their scripts through libFuzzer's FuzzedDataProvider, which
takes byte strings from the front of the input and control values from its end; ScriptWriter
below lays seeds out the same way. Files named regression-* are inputs that once found a defect;
this script leaves them alone. Run it again after changing a target's input layout.
"""

import json
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "support"))
from controller_lines import message  # noqa: E402

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"

KNOWN_PIN = "48201937"
KNOWN_TOKEN = "q5Zr0mJm2Yp3Fz9u1mJ3bq0l2lV5cW1u8tYvG6l0pXo="
CONTROLLER_ID = "6F1C1E0A-6B1D-4C43-9F3F-3D2E5A7B8C9D"


class ScriptWriter:
    """Mirrors FuzzedDataProvider: strings from the front, integers from the back, most
    significant byte first."""

    def __init__(self):
        self.front = bytearray()
        self.back = []  # in the order the target consumes them

    def integer(self, value, lowest, highest, width_bytes=8):
        span = highest - lowest
        offset = value - lowest
        assert 0 <= offset <= span
        count = 0
        while count < width_bytes and (span >> (8 * count)) > 0:
            count += 1
        for index in reversed(range(count)):
            self.back.append((offset >> (8 * index)) & 0xFF)
        return self

    def boolean(self, value):
        return self.integer(1 if value else 0, 0, 255, 1)

    def choice(self, index, last_index):  # ConsumeEnum over kinds 0..last_index
        return self.integer(index, 0, last_index, 4)

    def raw(self, data):
        self.front += data.encode() if isinstance(data, str) else data
        return self

    def random_length_string(self, text, longest):
        data = text.encode() if isinstance(text, str) else text
        assert len(data) <= longest
        self.front += data.replace(b"\\", b"\\\\")
        if len(data) < longest:
            self.front += b"\\;"  # a backslash before anything but a backslash ends the string
        return self

    def build(self):
        return bytes(self.front) + bytes(reversed(self.back))


def line(kind, dx=0, dy=0, button=0, **extra):
    return message(kind, dx, dy, button, **extra) + "\n"


# --- fuzz_input_message: one line, without its line feed --------------------------------------

INPUT_MESSAGE_SEEDS = {
    "move": line("move", 12.5, -3.25),
    "click-secondary": line("click", button=1),
    "scroll": line("scroll", 0, -40.5),
    "mouse-down": line("mouseDown"),
    "mouse-up": line("mouseUp"),
    "heartbeat": line("heartbeat"),
    "pair": line("pair", code=KNOWN_PIN, deviceID=CONTROLLER_ID, deviceName="Ana’s iPhone"),
    "resume": line("resume", token=KNOWN_TOKEN, deviceID=CONTROLLER_ID, deviceName="iPad"),
    "extra-key": line("move", 1, 1, timestamp=1712345678.25),
    "null-code": line("pair", code=None),
    "carriage-return": line("heartbeat")[:-1] + "\r\n",
    "integral-float-button": '{"kind":"click","dx":0,"dy":0,"button":1.0}\n',
    "exponent-delta": '{"kind":"move","dx":1e4,"dy":-1E-3,"button":0}\n',
    "byte-order-mark": "\ufeff" + line("heartbeat"),
    "escaped-name": '{"kind":"resume","dx":0,"dy":0,"button":0,"token":"a\\/b",'
    '"deviceName":"\\u00e9\\ud83d\\ude00\\u0000"}\n',
    "nested-extra": '{"kind":"move","dx":2,"dy":3,"button":0,"meta":{"kind":"pair","dx":[]}}\n',
    "repeated-key": '{"kind":"pair","kind":"move","dx":1,"dy":1,"button":7,"button":0}\n',
    "large-button": '{"kind":"click","dx":0,"dy":0,"button":-9223372036854775808}\n',
}

# --- fuzz_input_message_fast_path: one line, as above, with the fast shape's edges -----------

FAST_PATH_SEEDS = {
    "key-order": '{"button":0,"dy":-2,"dx":1.5,"kind":"scroll"}',
    "spaced": ' \t{ "kind" : "move" ,\r\n"dx" : -0.0 , "dy" : 0 , "button" : 1 } \n',
    "negative-zero-integer": '{"kind":"move","dx":-0,"dy":-0.0,"button":0}',
    "long-integer": '{"kind":"move","dx":123456789012345678,"dy":1234567890123456789,"button":0}',
    "many-digits": '{"kind":"move","dx":0.1000000000000000055511151231257827,"dy":9007199254740993,'
    '"button":0}',
    "tiny-and-huge": '{"kind":"move","dx":4.9e-324,"dy":1.7976931348623157e308,"button":0}',
    "underflow": '{"kind":"move","dx":1e-400,"dy":2.5e-320,"button":0}',
    "fraction-button": '{"kind":"click","dx":0,"dy":0,"button":1.0}',
    "leading-zero": '{"kind":"move","dx":01,"dy":0,"button":0}',
}

# --- fuzz_pin_policy: the candidate text -------------------------------------------------------

PIN_SEEDS = {
    "acceptable-8": KNOWN_PIN,
    "acceptable-12": "730194826451",
    "ascending-wrap": "7890123456",
    "descending-wrap": "3210987654",
    "repeated-half": "8264082640",
    "four-digits": "12341234",
    "too-short": "4820193",
    "too-long": "4820193748201",
    "arabic-indic": "٤٨٢٠١٩٣٧",
    "with-space": "4820 1937",
}

# --- fuzz_receiver_session: a script ---------------------------------------------------------

OPENING = {"none": 0, "validResume": 1, "validPair": 2, "failBeforeReady": 3}
STEPS = [
    "deliverChunk",
    "deliverRepeatedPiece",
    "advanceClock",
    "jumpWallClock",
    "completeSends",
    "deliverCancellation",
    "endStream",
    "failTransport",
    "closeFromService",
]


class SessionScript:
    def __init__(self, opening, count_failures=False):
        self.writer = ScriptWriter().boolean(count_failures).choice(OPENING[opening], 3)

    def step(self, name):
        self.writer.choice(STEPS.index(name), len(STEPS) - 1)
        return self

    def chunk(self, data):
        data = data.encode() if isinstance(data, str) else data
        self.step("deliverChunk").writer.integer(len(data), 0, 65536).raw(data)
        return self

    def repeated(self, piece, repetitions):
        piece = piece.encode() if isinstance(piece, str) else piece
        self.step("deliverRepeatedPiece")
        self.writer.integer(len(piece), 1, 2049).integer(repetitions, 1, 4096).raw(piece)
        return self

    def advance(self, seconds):
        self.step("advanceClock").writer.integer(round(seconds * 1000), 0, 20000)
        return self

    def jump(self, seconds):
        self.step("jumpWallClock").writer.integer(round(seconds * 1000), -5000, 5000)
        return self

    def build(self):
        return self.writer.build()


def byte_budget_seed():
    """Five chunks of 31 lines of 2048 bytes: the fifth passes 262144 bytes in one second."""
    longest_heartbeat = line("heartbeat")[:-1].ljust(2048) + "\n"
    script = SessionScript("validResume")
    for _ in range(5):
        script.repeated(longest_heartbeat, 31)
    return script.build()


def session_seeds():
    heartbeat = line("heartbeat")
    return {
        "resume-pointer-input": SessionScript("validResume")
        .chunk(line("move", 3, 4) + line("click") + line("scroll", 0, -12) + heartbeat)
        .chunk(line("mouseDown", button=1))
        .advance(3)
        .chunk(line("move", 1, 1))
        .chunk(line("mouseUp", button=1))
        .step("endStream")
        .build(),
        "pair-split-lines": SessionScript("none")
        .chunk(line("pair", code=KNOWN_PIN, deviceID=CONTROLLER_ID, deviceName="Phone")[:30])
        .chunk(line("pair", code=KNOWN_PIN, deviceID=CONTROLLER_ID, deviceName="Phone")[30:])
        .chunk(line("move", 10, 10)[:7])
        .chunk(line("move", 10, 10)[7:] + heartbeat)
        .step("failTransport")
        .build(),
        "resume-refused": SessionScript("none")
        .chunk(line("resume", token="not-a-token") + line("move"))
        .step("completeSends")
        .step("deliverCancellation")
        .build(),
        "pair-wrong-pin": SessionScript("none")
        .chunk(line("pair", code="730194826451"))
        .step("deliverCancellation")
        .build(),
        "held-button-watchdog": SessionScript("validPair")
        .chunk(line("mouseDown"))
        .advance(9.5)
        .chunk(heartbeat)
        .advance(10.5)
        .build(),
        "authentication-timeout": SessionScript("none").advance(14.9).advance(0.2).build(),
        "unterminated-remainder": SessionScript("validResume")
        .repeated("x", 2048)
        .repeated("x", 1)
        .build(),
        "malformed-after-auth": SessionScript("validResume")
        .chunk("{not json}\n" + heartbeat + "[]\n")
        .advance(5)
        .chunk('{"kind":"move"}\n')
        .build(),
        "windows-crlf": SessionScript("validResume")
        .repeated(line("heartbeat")[:-1] + "\r\n", 350)
        .jump(1)
        .repeated(heartbeat, 350)
        .jump(-2)
        .repeated(heartbeat, 20)
        .build(),
        "longest-line": SessionScript("validResume")
        .chunk(heartbeat[:-1] + " " * (2048 - len(heartbeat) + 1) + "\n")
        .chunk(heartbeat[:-1] + " " * (2049 - len(heartbeat) + 1) + "\n")
        .build(),
        "byte-budget": byte_budget_seed(),
        "failed-handshake": SessionScript("failBeforeReady", count_failures=True).build(),
        "service-closes": SessionScript("validResume")
        .chunk(line("mouseDown", button=1))
        .step("closeFromService")
        .step("deliverCancellation")
        .build(),
        "invalid-input-closes": SessionScript("validResume")
        .chunk(line("click", 20000, 0) + line("move"))
        .build(),
    }


# --- fuzz_trusted_device_store: four items, then a script --------------------------------------

STORE_OPERATIONS = [
    "readRecords",
    "readAcceptedTokens",
    "readActiveRevokedTokens",
    "lookUp",
    "registerDevice",
    "markSeen",
    "revokeDevice",
    "revokeAllDevices",
    "setClock",
    "toggleFailure",
]
CONTROLLER_ID_FORMS = ["none", "uppercaseUuid", "lowercaseUuid", "anotherRecordsID", "arbitrary"]
FARTHEST_QUARTER_SECOND = 400_000_000_000


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


class StoreScript:
    def __init__(self, records=None, revoked=None, legacy=None, older_legacy=None):
        items = [records, revoked, legacy, older_legacy]
        self.items = b"\0".join(b"" if item is None else item.encode() for item in items) + b"\0"
        self.writer = ScriptWriter()

    def operation(self, name):
        self.writer.choice(STORE_OPERATIONS.index(name), len(STORE_OPERATIONS) - 1)
        return self

    def instant(self, seconds):
        quarters = round(seconds * 4)
        self.writer.integer(quarters, -FARTHEST_QUARTER_SECOND, FARTHEST_QUARTER_SECOND)
        return self

    def token(self, text):
        self.writer.boolean(True).random_length_string(text, 64)
        return self

    def name(self, text):
        if text is None:
            self.writer.boolean(True)
        else:
            self.writer.boolean(False).random_length_string(text, 512)
        return self

    def controller_id(self, text=None, form="uppercaseUuid"):
        if text is None:
            self.writer.choice(CONTROLLER_ID_FORMS.index("none"), 4)
        elif form == "arbitrary":
            self.writer.choice(CONTROLLER_ID_FORMS.index(form), 4).random_length_string(text, 48)
        else:
            self.writer.choice(CONTROLLER_ID_FORMS.index(form), 4)
            self.writer.raw(bytes.fromhex(text.replace("-", "")))
        return self

    def device_id(self, uuid_text):
        self.writer.boolean(True).raw(bytes.fromhex(uuid_text.replace("-", "")))
        return self

    def register(self, token, name, controller_id, at, form="uppercaseUuid"):
        self.operation("registerDevice").token(token).name(name)
        return self.controller_id(controller_id, form).instant(at)

    def mark_seen(self, token, name, controller_id, at):
        return self.operation("markSeen").token(token).name(name).instant(at).controller_id(
            controller_id
        )

    def build(self):
        return self.items + self.writer.build()


def record(id_text, name, created, token, last_seen=None, controller_id=None):
    value = {"id": id_text, "name": name, "createdAt": created, "token": token}
    if last_seen is not None:
        value["lastSeenAt"] = last_seen
    if controller_id is not None:
        value["controllerID"] = controller_id
    return value


def store_seeds():
    phone = record(
        "0E3A1B7C-2D4F-4A6B-8C9D-0E1F2A3B4C5D",
        "Ana’s iPhone",
        735000000.5,
        "Zm9vYmFyYmF6cXV4cXV1eGZvb2JhcmJhenF1eHF1dXg=",
        735100000,
        "6f1c1e0a-6b1d-4c43-9f3f-3d2e5a7b8c9d",
    )
    tablet = record(
        "a1b2c3d4-e5f6-4789-9abc-def012345678",
        "iPad",
        735000000.5,
        "dGFibGV0dG9rZW50YWJsZXR0b2tlbnRhYmxldHRva2U=",
    )
    records = compact([phone, tablet])
    revoked = compact(
        [
            {"token": "b2xkdG9rZW4=", "expiresAt": 737592000},
            {"token": "ZXhwaXJlZA==", "expiresAt": 700000000},
        ]
    )
    legacy = compact(["bGVnYWN5MQ==", "bGVnYWN5Mg=="])
    older_legacy = compact(["bGVnYWN5Mg==", phone["token"]])
    full_revoked = compact(
        [{"token": f"cmV2b2tlZA{n:02d}", "expiresAt": 740000000 + n} for n in range(32)]
    )
    new_token = "bmV3dG9rZW5uZXd0b2tlbm5ld3Rva2VubmV3dG9rZW4="
    return {
        "pair-resume-forget": StoreScript(records, revoked, legacy, older_legacy)
        .register(new_token, "Ben’s iPhone", "2C9B3E1F-5A6D-4E7F-8A9B-0C1D2E3F4A5B", 736000000)
        .mark_seen(phone["token"], "  Ana\u200b’s\tiPhone\n", None, 736000100)
        .operation("readActiveRevokedTokens")
        .instant(736000200)
        .operation("revokeDevice")
        .device_id(tablet["id"])
        .operation("readAcceptedTokens")
        .build(),
        "legacy-migration": StoreScript(None, None, legacy, older_legacy)
        .operation("readAcceptedTokens")
        .operation("lookUp")
        .token("bGVnYWN5MQ==")
        .controller_id(None)
        .device_id("00000000-0000-0000-0000-000000000000")
        .build(),
        "rebind-controller-full-revoked-list": StoreScript(records, full_revoked)
        .register(new_token, "x" * 70, phone["controllerID"], 736500000)
        .operation("revokeAllDevices")
        .instant(736600000)
        .build(),
        "odd-names": StoreScript(records)
        .register(new_token, b"\xff\xfe bad \xc3", None, 736000000)
        .register("dG9rZW4y", "\u0301\u0301\U0001F469\u200d\U0001F4BB" * 30, None, 736000001)
        .register("dG9rZW4z", "\u2028 \u0085", "not-a-uuid", 736000002, form="arbitrary")
        .operation("readRecords")
        .build(),
        "escaped-solidus": StoreScript(records.replace("/", "\\/"))
        .mark_seen(tablet["token"], None, CONTROLLER_ID, 736000000)
        .build(),
        "failing-writes": failing_writes_seed(),
        "distant-past-and-null-keys": StoreScript(
            '[{"id":"BA7816BF-8F01-CFEA-4141-40DE5DAE2223","name":"Previously paired device",'
            '"createdAt":-63114076800,"lastSeenAt":null,"token":"abc","controllerID":null}]'
        )
        .operation("markSeen")
        .token("abc")
        .name("")
        .instant(-1.5)
        .controller_id("2C9B3E1F-5A6D-4E7F-8A9B-0C1D2E3F4A5B", "lowercaseUuid")
        .build(),
    }


def failing_writes_seed():
    script = StoreScript(compact([]), None, compact(["YS9i", "bGVnYWN5"]))
    script.operation("toggleFailure")
    script.writer.integer(1, 0, 3, 4).boolean(True)
    script.operation("readRecords")
    script.register("YS9i", "Phone", None, 736000000)
    script.operation("toggleFailure")
    script.writer.integer(1, 0, 3, 4).boolean(False)
    script.operation("readRecords")
    return script.build()


def write(target, seeds):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    for existing in folder.glob("seed-*"):
        existing.unlink()
    for name, content in seeds.items():
        data = content.encode() if isinstance(content, str) else content
        (folder / f"seed-{name}").write_bytes(data)


def main():
    lines = {name: text[:-1] if text.endswith("\n") else text
             for name, text in INPUT_MESSAGE_SEEDS.items()}
    write("fuzz_input_message", lines)
    write("fuzz_input_message_fast_path", {**lines, **FAST_PATH_SEEDS})
    write("fuzz_pin_policy", PIN_SEEDS)
    write("fuzz_receiver_session", session_seeds())
    write("fuzz_trusted_device_store", store_seeds())


if __name__ == "__main__":
    main()
