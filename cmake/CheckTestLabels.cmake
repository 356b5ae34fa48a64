# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# Fails when a test of the tree carries none of the labels unit, integration and e2e, so that
# `ctest -L` never leaves a test out.
execute_process(COMMAND ${CTEST} --test-dir ${TREE} -N -LE "^(unit|integration|e2e)$"
    OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "ctest could not list the tests:\n${listing}")
endif()
if(NOT listing MATCHES "Total Tests: 0")
    message(FATAL_ERROR "tests without a unit, integration or e2e label:\n${listing}")
endif()
