# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""The command-line verbs against the running headless receiver, on a private session bus, with
tls_psk_client as the controller over real TLS: one receiver per user, forgetting, PIN
changes and the pairing window from outside, and the watch."""

import os
import pty
import select
import signal
import subprocess
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from receiver_harness import (  # noqa: E402
    PIN_ITEM,
    RECEIVER,
    TEST_PIN,
    Controller,
    LineReader,
    ReceiverTestCase,
    fresh_data_home,
    latest_port,
    message,
    read_item,
    shutil_rmtree,
)

NEW_PIN = "59173820"
SECOND_PHONE = "0B6A2F44-1C7E-4E59-8D3A-5F2E7C9B1A04"
NOT_RUNNING = "Nimbletrace Receiver is not running."
PIN_RULES = "Use 8–12 unpredictable digits; avoid repeated or sequential patterns."


class ControlTestCase(ReceiverTestCase):
    def setUp(self):
        super().setUp()
        self.bus = self.use_private_bus()

    def verb(self, *arguments: str, input_text: str = "", code: int = 0):
        result = self.run_command(*arguments, input_text=input_text)
        self.assertEqual(result.returncode, code, result.stdout + result.stderr)
        return result

    def connected_device(self, receiver, controller_token: str):
        """Resumes with the token and answers (controller, device ID from the status line)."""
        controller = self.resume(latest_port(receiver), controller_token)
        status = receiver.wait_for("status connected ")
        return controller, status.split()[2]

    def assert_token_refused(self, receiver, token: str):
        """The token still opens TLS (revoked tokens keep their key for the recovery period)
        but its resume is answered "pair"."""
        controller = self.controller(Controller.trusted, latest_port(receiver), token)
        controller.send(message("resume", token=token))
        self.assertEqual(controller.read_line(), "pair")
        self.assert_closes(controller)

    def pair_second_device(self, receiver):
        """Pairs a second device through a window opened from the command line; answers its
        still connected controller and its token."""
        self.verb("--open-pairing")
        receiver.wait_for("pairing open")
        controller, reply = self.pair(latest_port(receiver), device_id=SECOND_PHONE)
        self.assertTrue(reply and reply.startswith("paired:"), reply)
        receiver.wait_for("status connected ")
        return controller, reply[len("paired:"):]


class OneReceiverPerUserTest(ControlTestCase):
    def test_a_second_headless_receiver_is_refused_and_the_first_keeps_serving(self):
        first, _, token = self.paired_receiver()
        second = self.start_receiver()
        self.assertEqual(second.process.wait(timeout=20), 1)
        self.assertEqual(second.process.stderr.read().decode().strip(),
                         "Nimbletrace Receiver is already running.")
        self.assertEqual(second.process.stdout.read(), b"", "the second receiver listened")
        self.assert_serving(first, token)

    def test_every_verb_says_when_no_receiver_runs(self):
        verbs = [["--status"], ["--list-devices"], ["--open-pairing"], ["--close-pairing"],
                 ["--forget", SECOND_PHONE], ["--forget-all", "--yes"],
                 ["--invert-scrolling", "on"], ["--watch"], ["--quit"],
                 ["status"], ["devices"], ["pair", "open"], ["pair", "close"],
                 ["forget", SECOND_PHONE], ["forget-all", "--yes"], ["scrolling", "on"],
                 ["watch"], ["request-pointer-permission"], ["quit"]]
        for arguments in verbs:
            with self.subTest(" ".join(arguments)):
                result = self.verb(*arguments, code=1)
                self.assertEqual(result.stderr.strip(), NOT_RUNNING)
                self.assertEqual(result.stdout, "")

    def test_a_receiver_without_a_session_bus_runs_and_says_it_cannot_be_controlled(self):
        self.extra_env = {"DBUS_SESSION_BUS_ADDRESS": "",
                          "XDG_RUNTIME_DIR": os.path.join(self.data_home, "no-runtime")}
        receiver = self.start_receiver()
        receiver.port()
        receiver.process.send_signal(signal.SIGTERM)
        self.assertEqual(receiver.process.wait(timeout=10), 0)
        self.assertIn("cannot reach it", receiver.process.stderr.read().decode())


class CommandsAndOldSpellingsTest(ControlTestCase):
    def test_each_command_answers_as_its_old_spelling(self):
        receiver, _, _ = self.paired_receiver()
        pairs = [(["status"], ["--status"]), (["devices"], ["--list-devices"]),
                 (["pair", "open"], ["--open-pairing"]), (["pair", "close"], ["--close-pairing"]),
                 (["scrolling", "on"], ["--invert-scrolling", "on"]),
                 (["scrolling", "off"], ["--invert-scrolling=off"])]
        for command, old_spelling in pairs:
            with self.subTest(" ".join(command)):
                answer = self.verb(*command).stdout
                self.assertNotEqual(answer, "")
                self.assertEqual(answer, self.verb(*old_spelling).stdout)
        self.assertEqual(self.verb("quit").stdout.strip(), "Nimbletrace Receiver has quit.")
        self.assertEqual(receiver.process.wait(timeout=20), 0)


class ForgettingTest(ControlTestCase):
    def test_forget_the_connected_device_closes_its_session_and_its_token_gets_pair(self):
        receiver, _, token = self.paired_receiver()
        controller, device_id = self.connected_device(receiver, token)
        listed = self.verb("--list-devices").stdout.splitlines()
        self.assertEqual([line.split("\t")[:2] for line in listed], [[device_id, "Test Phone"]])

        self.assertEqual(self.verb("--forget", device_id.upper()).stdout.strip(),
                         "Forgot Test Phone.")
        self.assert_closes(controller)
        receiver.wait_for("status waiting")
        self.assertEqual(self.verb("--list-devices").stdout, "")
        self.assert_token_refused(receiver, token)

        result = self.verb("--forget", device_id, code=1)
        self.assertEqual(result.stderr.strip(), f"No trusted device has the ID {device_id}.")

    def test_forget_all_closes_every_session_and_every_token_gets_pair(self):
        receiver, _, first_token = self.paired_receiver()
        controller, second_token = self.pair_second_device(receiver)

        # Not on a terminal, it asks for --yes rather than forget without a question.
        self.assertIn("--yes", self.verb("--forget-all", code=1).stderr)
        self.assertEqual(len(self.verb("--list-devices").stdout.splitlines()), 2)

        self.assertEqual(self.verb("--forget-all", "--yes").stdout.strip(),
                         "Forgot all paired devices.")
        self.assert_closes(controller)
        self.assertEqual(self.verb("--list-devices").stdout, "")
        for token in (first_token, second_token):
            self.assert_token_refused(receiver, token)


class PairingWindowTest(ControlTestCase):
    def test_set_pin_during_an_open_window_makes_the_new_pin_pair_and_the_old_one_fail(self):
        self.set_pin()
        receiver = self.start_receiver("--open-pairing")
        receiver.wait_for("pairing open")
        self.verb("--set-pin", input_text=NEW_PIN + "\n")
        receiver.wait_for("pairing closed")  # the window of the old PIN closes
        self.assertEqual(read_item(self.data_home, PIN_ITEM), NEW_PIN.encode())

        self.verb("--open-pairing")
        receiver.wait_for("pairing open")
        port = latest_port(receiver)
        _, reply = self.pair(port, pin=TEST_PIN)
        self.assertIsNone(reply, "the old PIN still completed a handshake")
        _, reply = self.pair(port, pin=NEW_PIN)
        self.assertTrue(reply and reply.startswith("paired:"), reply)

    def test_close_pairing_takes_the_pin_key_off_the_listener(self):
        self.set_pin()
        receiver = self.start_receiver("--open-pairing")
        receiver.wait_for("pairing open")
        self.assertEqual(self.verb("--close-pairing").stdout.strip(),
                         "The pairing window is closed.")
        receiver.wait_for("pairing closed")
        _, reply = self.pair(latest_port(receiver))
        self.assertIsNone(reply, "the PIN still completed a handshake")

    def test_open_pairing_without_a_pin_is_refused(self):
        receiver = self.start_receiver()
        receiver.port()
        result = self.verb("--open-pairing", code=1)
        self.assertEqual(result.stderr.strip(),
                         "No valid Connection PIN is stored. Set one with set-pin first.")
        self.assertIn("connection-pin missing (pairing needs one: nimbletrace-receiver set-pin)",
                      self.verb("status").stdout.splitlines())

    def test_status_and_scrolling(self):
        self.set_pin()
        receiver = self.start_receiver("--open-pairing")
        receiver.port()
        status = self.verb("--status").stdout.splitlines()
        self.assertEqual(status[0:3:2], ["status waiting", "pairing open"])
        self.assertRegex(status[1], r"^listening [1-9][0-9]*$")
        self.assertIn("secret-store file", status)
        self.assertIn("pointer unavailable backend none: as asked (--pointer none)", status)
        self.assertFalse([line for line in status if line.startswith("connection-pin")])
        self.assertEqual(self.verb("--invert-scrolling", "on").stdout.strip(),
                         "Incoming scrolling is inverted.")
        self.assertEqual(self.verb("--invert-scrolling", "off").stdout.strip(),
                         "Incoming scrolling is not inverted.")
        self.verb("--invert-scrolling", "sideways", code=2)


class WatchTest(ControlTestCase):
    @staticmethod
    def end_watch(watch: subprocess.Popen):
        if watch.poll() is None:
            watch.kill()
            watch.wait()
        watch.stdout.close()
        watch.stderr.close()

    def test_watch_prints_the_events_of_a_pairing_until_the_receiver_ends(self):
        self.set_pin()
        receiver = self.start_receiver()
        receiver.port()
        env = dict(os.environ, **self.extra_env)
        watch = subprocess.Popen([RECEIVER, "--watch"], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, env=env)
        self.addCleanup(self.end_watch, watch)
        lines = LineReader(watch.stdout)
        self.assertEqual([lines.read_line(10) for _ in range(3)],
                         [f"listening {latest_port(receiver)}", "status waiting",
                          "pairing closed"])

        self.verb("--open-pairing")
        receiver.wait_for("pairing open")
        _, reply = self.pair(latest_port(receiver))
        self.assertTrue(reply and reply.startswith("paired:"), reply)
        status = receiver.wait_for("status connected ")
        receiver.wait_for("listening ")
        time.sleep(0.5)
        receiver.stop()
        # The receiver's going ends the watch with a last line, as a failure for scripts.
        self.assertEqual(watch.wait(timeout=10), 1)
        printed = []
        while (line := lines.read_line(5)) is not None:
            printed.append(line)
        self.assertIn(status, printed)
        self.assertEqual(printed[-1], "receiver gone")
        self.assertLess(printed.index("pairing open"), printed.index(status))
        self.assertIn("pairing closed", printed[printed.index(status):])
        self.assertTrue(all(line.startswith(("listening ", "status ", "pairing ", "pointer ",
                                             "advertising "))
                            for line in printed[:-1]), printed)
        self.assertEqual(watch.stderr.read(), b"")


class TerminalTest(ControlTestCase):
    """Verbs on a pseudo-terminal: what the terminal shows is everything the test reads from
    its master side, typed characters echoed or not."""

    def run_on_terminal(self, typed, interrupt_at=None, suspend_at=None,
                        arguments=("--set-pin", "--secret-store", "file")):
        """Answers each prompt with its line (or Ctrl-C at the prompt interrupt_at; Ctrl-Z
        before the line at suspend_at); the transcript, the wait status and whether the
        terminal echoes again afterwards."""
        env = dict(os.environ, XDG_DATA_HOME=self.data_home, **self.extra_env)
        pid, terminal = pty.fork()
        if pid == 0:
            os.execve(RECEIVER, [RECEIVER, *arguments], env)
        reader = TerminalReader(terminal)
        for prompt, line in typed:
            reader.read_until(prompt)
            if prompt == suspend_at:
                os.write(terminal, b"\x1a")
                time.sleep(0.5)  # the receiver's stop and continue, which nothing announces
            os.write(terminal, b"\x03" if prompt == interrupt_at else line.encode() + b"\r")
        transcript = reader.read_to_end()
        _, status = os.waitpid(pid, 0)
        echoes = bool(termios.tcgetattr(terminal)[3] & termios.ECHO)
        os.close(terminal)
        return transcript.decode(errors="replace"), status, echoes

    def test_prompts_hide_the_pin_and_refuse_two_different_entries(self):
        prompts = ("New Connection PIN: ", "Confirm Connection PIN: ")
        cases = [
            ("same PIN twice", [NEW_PIN, NEW_PIN], 0, "Connection PIN saved.", NEW_PIN),
            ("two different entries", [NEW_PIN, TEST_PIN], 1,
             "The two PIN entries do not match.", None),
            # Judged at once: the confirmation is never asked for a PIN that will be refused.
            ("a weak first entry", ["12345678"], 1, PIN_RULES, None),
            ("letters", ["abcdefgh"], 1, PIN_RULES, None),
        ]
        for name, entries, code, said, stored in cases:
            with self.subTest(name):
                self.data_home = self.fresh_home()
                transcript, status, echoes = self.run_on_terminal(zip(prompts, entries))
                self.assertTrue(os.WIFEXITED(status))
                self.assertEqual(os.WEXITSTATUS(status), code, transcript)
                for prompt in prompts[:len(entries)]:
                    self.assertIn(prompt, transcript)
                for prompt in prompts[len(entries):]:
                    self.assertNotIn(prompt, transcript)
                self.assertIn(said, transcript)
                for entry in entries:
                    self.assertNotIn(entry, transcript)
                self.assertTrue(echoes, "the terminal's echo was left off")
                expected = stored.encode() if stored else None
                self.assertEqual(read_item(self.data_home, PIN_ITEM), expected)

    def test_ctrl_c_at_a_prompt_ends_it_with_the_echo_restored(self):
        prompts = ("New Connection PIN: ", "Confirm Connection PIN: ")
        transcript, status, echoes = self.run_on_terminal(zip(prompts, [NEW_PIN, NEW_PIN]),
                                                          interrupt_at=prompts[1])
        self.assertTrue(os.WIFSIGNALED(status), transcript)
        self.assertEqual(os.WTERMSIG(status), signal.SIGINT)
        # The line is ended, so the shell's prompt starts on a line of its own.
        self.assertTrue(transcript.endswith(prompts[1] + "\r\n"), repr(transcript))
        self.assertNotIn(NEW_PIN, transcript)
        self.assertTrue(echoes, "the terminal's echo was left off")
        self.assertIsNone(read_item(self.data_home, PIN_ITEM))

    def test_ctrl_z_at_a_prompt_keeps_the_pin_hidden_when_reading_goes_on(self):
        # The test's terminal has no job control (the command leads its own session), so the
        # stop is discarded and the command reads on at once: the echo must be off again.
        prompts = ("New Connection PIN: ", "Confirm Connection PIN: ")
        transcript, status, echoes = self.run_on_terminal(zip(prompts, [NEW_PIN, NEW_PIN]),
                                                          suspend_at=prompts[0])
        self.assertEqual(os.WEXITSTATUS(status), 0, transcript)
        self.assertNotIn(NEW_PIN, transcript)
        self.assertTrue(echoes)
        self.assertEqual(read_item(self.data_home, PIN_ITEM), NEW_PIN.encode())

    def test_forget_all_asks_first_on_a_terminal(self):
        receiver, _, token = self.paired_receiver()
        question = "Forget all paired devices? [y/N]"
        cases = [("no", 1, "Nothing was forgotten.", 1), ("y", 0, "Forgot all paired devices.", 0)]
        for answer, code, said, devices_left in cases:
            with self.subTest(answer):
                transcript, status, _ = self.run_on_terminal([(question, answer)],
                                                             arguments=["--forget-all"])
                self.assertEqual(os.WEXITSTATUS(status), code, transcript)
                self.assertIn(said, transcript)
                listed = self.verb("--list-devices").stdout.splitlines()
                self.assertEqual(len(listed), devices_left)
        self.assert_token_refused(receiver, token)

    def fresh_home(self) -> str:
        home = fresh_data_home()
        self.addCleanup(shutil_rmtree, home)
        return home


class TerminalReader:
    """The master side of a pseudo-terminal, read with a deadline."""

    def __init__(self, fd: int):
        self.fd = fd
        self.data = b""

    def read_until(self, text: str, timeout: float = 10.0):
        deadline = time.monotonic() + timeout
        while text.encode() not in self.data:
            if not self._read(deadline - time.monotonic()):
                raise AssertionError(f"no {text!r} on the terminal (have {self.data!r})")

    def read_to_end(self, timeout: float = 10.0) -> bytes:
        deadline = time.monotonic() + timeout
        while self._read(deadline - time.monotonic()):
            pass
        return self.data

    def _read(self, remaining: float) -> bool:
        if remaining <= 0:
            return False
        ready, _, _ = select.select([self.fd], [], [], remaining)
        if not ready:
            return False
        try:
            chunk = os.read(self.fd, 4096)
        except OSError:  # EIO: the other side closed
            return False
        self.data += chunk
        return bool(chunk)


if __name__ == "__main__":
    unittest.main(verbosity=2)
