#include "cards/RelativeDate.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

// A face's arrival date follows the clock while it is shown, and not while it isn't.
TEST(RelativeDate, FollowsTheClockWhileActive)
{
    RelativeDate arrival;
    QSignalSpy changes(&arrival, &RelativeDate::textChanged);
    arrival.setDate(QDateTime::currentDateTimeUtc().addMSecs(-59'600));
    EXPECT_EQ(arrival.text(), "59 seconds ago");
    EXPECT_TRUE(QTest::qWaitFor([&] { return arrival.text() == "1 minute ago"; }, 2000));

    arrival.setActive(false);
    arrival.setDate(QDateTime::currentDateTimeUtc().addMSecs(-10'500));
    EXPECT_EQ(arrival.text(), "10 seconds ago");
    changes.clear();
    QTest::qWait(1200);
    EXPECT_EQ(changes.count(), 0);
    arrival.setActive(true);
    EXPECT_NE(arrival.text(), "10 seconds ago") << "brought up to date when shown again";

    arrival.setDate(QDateTime());
    EXPECT_EQ(arrival.text(), "");
}
