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
    arrival.setDate(QDateTime::currentDateTimeUtc().addMSecs(-59'100));
    EXPECT_EQ(arrival.text(), "59 seconds ago");
    EXPECT_TRUE(waitUntil([&] { return arrival.text() == "1 minute ago"; }));

    arrival.setActive(false);
    arrival.setDate(QDateTime::currentDateTimeUtc().addMSecs(-10'100));
    EXPECT_EQ(arrival.text(), "10 seconds ago");
    changes.clear();
    QTest::qWait(1200);
    EXPECT_EQ(changes.count(), 0);
    arrival.setActive(true);
    EXPECT_NE(arrival.text(), "10 seconds ago") << "brought up to date when shown again";

    arrival.setDate(QDateTime());
    EXPECT_EQ(arrival.text(), "");
}
