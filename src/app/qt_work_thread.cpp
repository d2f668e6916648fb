#include "app/qt_work_thread.h"

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <system_error>
#include <thread>

namespace mirelith::app {

bool QtWorkThread::run(const std::function<void(const Pump& pump)>& work) {
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    const Pump workPump = [&stop] { return !stop.load(); };
    // Lives on the window's thread: a call queued to it wakes that thread's wait.
    QObject waker;
    std::thread thread;
    try {
        thread = std::thread([&] {
            work(workPump);
            done.store(true);
            QMetaObject::invokeMethod(
                &waker, [] {}, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        // No thread to be had: the work runs here, and the window waits with it.
        work(workPump);
        return !pump_.stopped();
    }
    const bool finished = pump_.waitUntil([&] { return done.load(); });
    stop.store(true);
    thread.join();
    return finished;
}

} // namespace mirelith::app
