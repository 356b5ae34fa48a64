// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/status_notifier/DBusMenuExporter.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace nimbletrace {
namespace {

// Calls the menu's D-Bus methods directly, with no bus in between, on a menu of two commands, Open
// and Quit. Layouts and properties are read back as values, while events run the commands, and
// each command appends its name to one shared list that shows what ran and in which order. Ids
// follow position: 0 is the root, 1 is Open and 2 is Quit.
class DBusMenuExporterTest : public ::testing::Test {
  protected:
    DBusMenuExporter menu{
        {{"Open", [this] { ran.push_back("Open"); }}, {"Quit", [this] { ran.push_back("Quit"); }}}};
    // Declared after menu, so it is built later and destroyed earlier: the commands may touch it
    // only while a test body runs.
    std::vector<std::string> ran;

    static QStringList labels(const DBusMenuLayoutItem& item) {
        QStringList found;
        for (const auto& child : item.children) {
            found.append(child.properties.value(QStringLiteral("label")).toString());
        }
        return found;
    }
};

TEST_F(DBusMenuExporterTest, LayoutGoesAsDeepAsAsked) {
    DBusMenuLayoutItem layout;
    menu.GetLayout(0, -1, {}, layout);
    EXPECT_EQ(layout.id, 0);
    EXPECT_EQ(layout.properties.value(QStringLiteral("children-display")).toString(),
              QStringLiteral("submenu"));
    EXPECT_EQ(labels(layout), (QStringList{QStringLiteral("Open"), QStringLiteral("Quit")}));
    EXPECT_EQ(layout.children.at(1).id, 2);

    DBusMenuLayoutItem rootOnly;
    // Depth 0 asks for the item alone, where -1 sets no limit.
    menu.GetLayout(0, 0, {}, rootOnly);
    EXPECT_TRUE(rootOnly.children.isEmpty());

    DBusMenuLayoutItem item;
    menu.GetLayout(2, -1, {}, item);
    EXPECT_EQ(item.properties.value(QStringLiteral("label")).toString(), QStringLiteral("Quit"));
}

TEST_F(DBusMenuExporterTest, PropertiesAreFilteredByTheNamesAsked) {
    // Item 1 still gets an entry, though the filter leaves it empty: label was not asked for, and
    // visible is not filled in.
    const auto only = menu.GetGroupProperties({1, 7}, {QStringLiteral("visible")});
    ASSERT_EQ(only.size(), 1);  // 7 is no item
    EXPECT_EQ(only.at(0).id, 1);
    EXPECT_TRUE(only.at(0).properties.isEmpty());
    const auto all = menu.GetGroupProperties({2}, {});
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.at(0).properties.value(QStringLiteral("label")).toString(),
              QStringLiteral("Quit"));
}

TEST_F(DBusMenuExporterTest, OnlyAClickOnAnItemRunsItsCommand) {
    menu.Event(1, QStringLiteral("hovered"), {}, 0);
    menu.Event(0, QStringLiteral("clicked"), {}, 0);
    menu.Event(9, QStringLiteral("clicked"), {}, 0);
    EXPECT_TRUE(ran.empty());
    menu.Event(2, QStringLiteral("clicked"), {}, 0);
    EXPECT_EQ(ran, (std::vector<std::string>{"Quit"}));

    // One bad id does not stop the group: 1 runs Open, and 5 comes back as not found.
    const auto errors = menu.EventGroup(
        {{1, QStringLiteral("clicked"), {}, 0}, {5, QStringLiteral("clicked"), {}, 0}});
    EXPECT_EQ(errors, QList<int>{5});
    EXPECT_EQ(ran, (std::vector<std::string>{"Quit", "Open"}));
}

}  // namespace
}  // namespace nimbletrace
