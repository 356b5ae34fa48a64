// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
// Licensed under the GNU General Public License, version 3 or later.
#include "adapters/event_loop/GLibDescriptorWatch.hpp"

#include <glib.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

namespace nimbletrace {

struct GLibDescriptorWatch::Source {
    GSource base;
    // Freed with the source, after a dispatch that destroyed the watch has returned.
    std::function<void()>* ready;

    static gboolean dispatch(GSource* source, GSourceFunc /*callback*/, gpointer /*data*/) {
        (*reinterpret_cast<Source*>(source)->ready)();
        return G_SOURCE_CONTINUE;
    }

    static void finalize(GSource* source) { delete reinterpret_cast<Source*>(source)->ready; }

    // No prepare or check: GLib finds the source ready when its descriptor's poll result is.
    static constexpr GSourceFuncs functions{nullptr, nullptr, dispatch, finalize, nullptr, nullptr};
};

bool GLibDescriptorWatch::canServeThisThread() {
    const auto* application = QCoreApplication::instance();
    const auto* dispatcher = QAbstractEventDispatcher::instance();
    // Qt runs the main thread's loop on the default main context; other threads get their own.
    return application != nullptr && application->thread() == QThread::currentThread() &&
           dispatcher != nullptr && dispatcher->inherits("QEventDispatcherGlib");
}

GLibDescriptorWatch::GLibDescriptorWatch(int descriptor, std::function<void()> ready)
    : descriptor_(descriptor),
      source_(reinterpret_cast<Source*>(
          g_source_new(const_cast<GSourceFuncs*>(&Source::functions), sizeof(Source)))) {
    source_->ready = new std::function<void()>(std::move(ready));
    g_source_set_priority(&source_->base, G_PRIORITY_DEFAULT);  // as Qt's socket notifiers
    // Also as Qt's: a source that may not recurse leaves the poll while it is dispatched and
    // comes back through a wake-up of the context, one more loop iteration at every message.
    // The callers guard themselves against a nested loop calling them again.
    g_source_set_can_recurse(&source_->base, TRUE);
    g_source_attach(&source_->base, g_main_context_default());
}

GLibDescriptorWatch::~GLibDescriptorWatch() {
    // Allowed from the source's own dispatch: GLib holds the source until that returns.
    g_source_destroy(&source_->base);
    g_source_unref(&source_->base);
}

// With no interest the descriptor leaves the poll altogether: poll() reports a hang-up or an
// error whatever was asked, and a source left with them would be dispatched again and again.
void GLibDescriptorWatch::setInterest(bool read, bool write) {
    const auto events = static_cast<GIOCondition>((read ? G_IO_IN | G_IO_HUP | G_IO_ERR : 0) |
                                                  (write ? G_IO_OUT | G_IO_ERR : 0));
    if (events == 0) {
        if (tag_ != nullptr) {
            g_source_remove_unix_fd(&source_->base, tag_);
            tag_ = nullptr;
        }
    } else if (tag_ == nullptr) {
        tag_ = g_source_add_unix_fd(&source_->base, descriptor_, events);
    } else {
        g_source_modify_unix_fd(&source_->base, tag_, events);
    }
}

}  // namespace nimbletrace
