# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
"""The lines a controller sends, as the wire protocol spells them; shared by the end-to-end
tests and the fuzz seed writer."""

import json


def message(kind: str, dx=0, dy=0, button=0, **strings) -> str:
    """One input message as compact JSON, without its line feed. Further fields (code, token,
    deviceID, deviceName or any extra key) come after the four every message carries."""
    body = {"kind": kind, "dx": dx, "dy": dy, "button": button}
    body.update(strings)
    return json.dumps(body, separators=(",", ":"))
