/*
 * Sets dates just short of a minute old and lets the real clock carry them over, to see when the
 * relative text changes.
 */
#include "cards/RelativeDate.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

// A face's arrival date follows the clock while it is shown, and not while it isn't.
TEST(RelativeDate, FollowsTheClockWhileActive)
{
    RelativeDate arrival;
    QSignalSpy changes(&arrival, &RelativeDate::textChanged);
    // 59.1 seconds old still reads "now"; about 0.9 seconds later it passes 60.
    arrival.setDate(QDateTime::currentDateTimeUtc().addMSecs(-59'100));
    EXPECT_EQ(arrival.text(), "now");
    EXPECT_TRUE(waitUntil([&] { return arrival.text() == "1 minute ago"; }));

    arrival.setActive(false);
    arrival.setDate(QDateTime::currentDateTimeUtc().addMSecs(-59'500));
    EXPECT_EQ(arrival.text(), "now");
    changes.clear();
    // The minute is up after 0.5 seconds, within this wait.
    QTest::qWait(1200);
    EXPECT_EQ(changes.count(), 0);
    arrival.setActive(true);
    EXPECT_EQ(arrival.text(), "1 minute ago") << "brought up to date when shown again";

    arrival.setDate(QDateTime());
    EXPECT_EQ(arrival.text(), "");
}
