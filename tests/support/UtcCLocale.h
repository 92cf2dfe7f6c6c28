#pragma once
// For the length of a scope: time zone UTC and the C locale's time formats (month/day/
// year), so that file names made from a clock reading are known in advance.
#include <QByteArray>
#include <clocale>
#include <ctime>
#include <string>

class UtcCLocale {
  public:
    UtcCLocale() : oldTz_(qgetenv("TZ")) {
        const char* locale = std::setlocale(LC_TIME, nullptr);
        oldLocale_ = locale ? locale : "C";
        qputenv("TZ", "UTC");
        tzset();
        std::setlocale(LC_TIME, "C");
    }
    ~UtcCLocale() {
        std::setlocale(LC_TIME, oldLocale_.c_str());
        if (oldTz_.isNull()) {
            qunsetenv("TZ");
        } else {
            qputenv("TZ", oldTz_);
        }
        tzset();
    }
    UtcCLocale(const UtcCLocale&) = delete;
    UtcCLocale& operator=(const UtcCLocale&) = delete;

  private:
    QByteArray oldTz_;
    std::string oldLocale_;
};
