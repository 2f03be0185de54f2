#pragma once

// DelayedProgress: the progress bar and «Отмена» of a long piece of work,
// shown only once it has run long enough to be worth watching, so that quick
// work never flashes them.

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QProgressBar>

/// Shows \a bar and \a cancel once \a started has run \a delayMs, and sets
/// the bar to \a permille.
inline void showDelayedProgress(QProgressBar *bar, QAbstractButton *cancel,
                                const QElapsedTimer &started, int delayMs, int permille)
{
    if (started.elapsed() >= delayMs && bar->isHidden()) {
        bar->show();
        cancel->show();
    }
    bar->setValue(permille);
}
