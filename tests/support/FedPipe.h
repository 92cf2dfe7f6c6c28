#pragma once
// A named pipe that hands its bytes to the first reader that opens it and then ends: a
// file whose size says 0 while it holds data.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <thread>

class TFedPipe {
  public:
    TFedPipe(const QString& path, QByteArray bytes)
        : path_(QFile::encodeName(path)), made_(::mkfifo(path_.constData(), 0600) == 0) {
        if (made_) writer_ = std::thread([this, b = std::move(bytes)] { Feed(b); });
    }
    ~TFedPipe() {
        stop_ = true;
        if (writer_.joinable()) writer_.join();
    }
    TFedPipe(const TFedPipe&) = delete;
    TFedPipe& operator=(const TFedPipe&) = delete;

    bool Made() const { return made_; }

  private:
    void Feed(const QByteArray& bytes) {
        // A reader that leaves early must not end the test process.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        // Opening for writing fails until a reader has opened the pipe.
        int fd = -1;
        while (!stop_ && (fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK)) < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (fd < 0) return;
        ::fcntl(fd, F_SETFL, 0);  // the reader takes the bytes at its own pace
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
            if (n <= 0) break;
            at += n;
        }
        ::close(fd);
    }

    QByteArray path_;
    bool made_;
    std::atomic<bool> stop_{false};
    std::thread writer_;
};
