// The suggestions window: placement, flags, and the single instance behind its getter.
#include "../main_window_fixture.h"

#include "app_shell/app_preferences.h"

namespace {

class SuggestionsWindow : public MainWindowFixture::Test {};

TEST_F(SuggestionsWindow, OpeningKeepsTheWindowOnTheScreen)
{
    struct Case {
        QRect screen;
        int left, top;
        int wantLeft, wantTop;
        bool moved;
    };
    const Case cases[] = {
        {{0, 0, 1440, 900}, 100, 10, 100, 32, true},
        {{0, 0, 1440, 900}, -40, 100, 0, 100, true},
        {{0, 0, 1440, 900}, 1500, 2000, 1424, 868, true},
        {{0, 0, 1440, 900}, 1423, 868, 1423, 868, true},
        {{0, 0, 0, 0}, 100, 5, 100, 32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.left).arg(c.top).toStdString());
        delete suggestionsIfExists();
        App::suggestionsclosed = true;
        screen = c.screen;
        Windowpositions::suggestleft = c.left;
        Windowpositions::suggesttop = c.top;
        class suggestions* s = suggestions();
        EXPECT_EQ(Windowpositions::suggestleft, c.wantLeft);
        EXPECT_EQ(Windowpositions::suggesttop, c.wantTop);
        if (c.moved) {
            EXPECT_EQ(s->pos(), QPoint(c.wantLeft, c.wantTop));
        }
        EXPECT_TRUE(s->isVisible());
        EXPECT_FALSE(App::suggestionsclosed);
        EXPECT_TRUE(App::suggestionsopened);
        EXPECT_EQ(s->size(), QSize(583, 209));
        EXPECT_EQ(s->windowTitle(), QStringLiteral("Suggestions"));
        EXPECT_EQ(s->suggestiontext->geometry(), QRect(26, 10, 537, 179));
    }
}

TEST_F(SuggestionsWindow, HidingKeepsTheInstanceAndATestOfVisibilityCreatesOne)
{
    class suggestions* s = suggestions();
    s->suggestiontext->setText(QStringLiteral("text"));
    s->move(200, 300);
    App::suggestionsclosed = true;
    ASSERT_TRUE(Windows::suggestionsVisible());
    Windows::hideSuggestions();
    EXPECT_FALSE(s->isVisible());
    s->show(); // showing again raises no opening
    EXPECT_TRUE(App::suggestionsclosed);
    EXPECT_EQ(s->pos(), QPoint(200, 300));
    EXPECT_EQ(s->suggestiontext->text(), QStringLiteral("text"));

    s->close(); // stores its place as it is
    EXPECT_EQ(suggestionsIfExists(), nullptr);
    EXPECT_EQ(Windowpositions::suggestleft, 200);
    EXPECT_EQ(Windowpositions::suggesttop, 300);
    EXPECT_FALSE(App::suggestionsopened);

    // Asking whether it is visible builds a new one, which opens at the stored place.
    EXPECT_TRUE(Windows::suggestionsVisible());
    ASSERT_NE(suggestionsIfExists(), nullptr);
    EXPECT_NE(suggestionsIfExists(), s);
    EXPECT_EQ(suggestionsIfExists()->pos(), QPoint(200, 300));
    EXPECT_TRUE(suggestionsIfExists()->suggestiontext->text().isEmpty());
}

// A default place worked out before the main window had a frame goes below the frame when
// the window opens once the frame is known; a place the window stored itself stays.
TEST_F(SuggestionsWindow, ADefaultPlaceGoesBelowTheMainWindowsFrame)
{
    class mainwindow* w = mainwindow();   // not shown yet: no frame
    Windowpositions::suggesttop = 100;
    Windowpositions::suggesttopawaitsframe = true;
    class suggestions* s = suggestions();
    EXPECT_EQ(s->pos().y(), 100);
    s->move(150, 250);
    s->close();

    w->show();
    ASSERT_NE(w->frameGeometry(), w->geometry());
    Preferences::placeSuggestionsBelowMainWindow();   // as a save does
    EXPECT_EQ(Windowpositions::suggesttop, 250);

    Windowpositions::suggesttop = 100;
    Windowpositions::suggesttopawaitsframe = true;
    s = suggestions();
    EXPECT_EQ(Windowpositions::suggesttop, w->frameGeometry().bottom() + 1);
    EXPECT_EQ(s->pos().y(), Windowpositions::suggesttop);
}

} // namespace
