#pragma once

#include <QDialog>
#include <QTimer>

// Runs whileOpen as soon as dialog is up in its modal loop, then returns what open() returned.
// A dialog still open 20 seconds later is cancelled, so a failed check inside whileOpen ends the
// test instead of hanging it.
template <typename Open, typename WhileOpen>
auto RunModal(QDialog& dialog, Open open, WhileOpen whileOpen)
{
    QTimer::singleShot(0, &dialog, [whileOpen] { whileOpen(); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &dialog, [&dialog] {
        if (dialog.isVisible()) {
            dialog.reject();
        }
    });
    guard.start(20000);
    return open();
}
