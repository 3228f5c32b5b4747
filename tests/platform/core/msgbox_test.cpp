/*
 * Checks the message-box layer. With the default handler, MsgBox answers from the flags alone and
 * does not wait, and that handler can be cast to a TMessageRecorder that keeps what was shown.
 * TScopedMessageRecorder installs a recorder for one scope and then puts the previous handler
 * back. The tests use it to script answers, check how long texts are cut, count calls to the
 * process-messages hook and beeps, and check that only a bounded number of boxes is kept.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/msgbox.h"
#include "platform/core/system.h"

using namespace vyn;

namespace {
// Counts calls made through the hook that SetProcessMessagesHook installs; it is global, so a test
// resets it before using it.
int g_pumps = 0;
void CountPump() { ++g_pumps; }
}  // namespace

TEST(MsgBox, DefaultHandlerAnswersTheDefaultButtonWithoutBlocking) {
    struct Case { std::uint32_t flags; int answer; };
    const Case cases[] = {
        {MB_OK | MB_ICONERROR, IDOK},       {MB_OKCANCEL, IDOK},
        {MB_YESNO | MB_ICONQUESTION, IDYES}, {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL}, {MB_OK | MB_DEFBUTTON3, IDOK},
        {MB_RETRYCANCEL, IDRETRY},          {0xE, IDOK},
    };
    // The answer follows the MB_DEFBUTTON bits and falls back to the first button when the named
    // one does not exist, so MB_OK | MB_DEFBUTTON3 still gives IDOK.
    for (const Case& c : cases) EXPECT_EQ(MsgBox("text", "caption", c.flags), c.answer) << c.flags;
    // Outside any scoped recorder the current handler is itself a recorder, so the last box of the
    // loop can be read back with its raw flags and caption.
    auto* recorder = dynamic_cast<TMessageRecorder*>(&CurrentMessageHandler());
    ASSERT_NE(recorder, nullptr);
    ASSERT_FALSE(recorder->boxes.empty());
    EXPECT_EQ(recorder->boxes.back().flags, 0xEu);
    EXPECT_EQ(recorder->boxes.back().caption, "caption");
}

TEST(MsgBox, RecorderScriptsAnswersCutsTextsAndPumpsAfterEachBox) {
    TScopedMessageRecorder rec;
    g_pumps = 0;
    SetProcessMessagesHook(&CountPump);
    // The first box returns the scripted IDCANCEL; the second, an MB_OK box, returns IDOK.
    rec.Answer(IDCANCEL);
    EXPECT_EQ(MsgBox(std::string(300, 'a'), std::string(255, 'c'), MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(MsgBox("Map Object is not Defined", "Error", MB_OK | MB_ICONERROR), IDOK);
    // The global hook is cleared before the checks so it does not outlive this test.
    SetProcessMessagesHook(nullptr);
    EXPECT_EQ(g_pumps, 2);
    ASSERT_EQ(rec.boxes.size(), 2u);
    // Texts and captions are cut to 254 characters, so 300 'a's keep 254 and a 255-character
    // caption loses one.
    EXPECT_EQ(rec.boxes[0].text, std::string(254, 'a'));
    EXPECT_EQ(rec.boxes[0].caption, std::string(254, 'c'));
    EXPECT_EQ(rec.boxes[0].answer, IDCANCEL);
    EXPECT_EQ(rec.boxes[1].text, "Map Object is not Defined");
    EXPECT_EQ(rec.boxes[1].flags, MB_OK | MB_ICONERROR);
    // Beeps are kept by type in call order, and beepCount counts them.
    MessageBeep(0);
    MessageBeep(MB_ICONERROR);
    EXPECT_EQ(rec.beepCount, 2u);
    EXPECT_EQ(rec.beeps, (std::vector<std::uint32_t>{0, MB_ICONERROR}));
}

// Texts are UTF-8: the cut counts characters and never splits one.
TEST(MsgBox, CutCountsCharactersOfUtf8) {
    TScopedMessageRecorder rec;
    std::string chinese, emoji;
    for (int i = 0; i < 300; ++i) chinese += "\u57CE";
    for (int i = 0; i < 253; ++i) emoji += "a";
    emoji += "\u00FC\U0001F5FA";  // the 254th character is whole, the 255th goes
    MsgBox(chinese, emoji, MB_OK);
    ASSERT_EQ(rec.boxes.size(), 1u);
    // Each of the 254 kept characters takes three bytes in UTF-8, so the text is 762 bytes.
    EXPECT_EQ(rec.boxes[0].text.size(), 254u * 3);
    EXPECT_EQ(Utf8ToWide(rec.boxes[0].text), std::u16string(254, u'\u57CE'));
    // The caption is 253 'a's, then a two-byte character, then a four-byte one, 255 characters in
    // all; the cut keeps the 254th and drops the four-byte character whole.
    EXPECT_EQ(rec.boxes[0].caption, std::string(253, 'a') + "\u00FC");
}

TEST(MsgBox, ScopedRecordersNestAndRestore) {
    // Each scoped recorder restores the handler that was current when it was made, so nested
    // recorders unwind to the handler from before both.
    TMessageHandler* before = &CurrentMessageHandler();
    {
        TScopedMessageRecorder outer;
        {
            TScopedMessageRecorder inner;
            MsgBox("x", "y", MB_OK);
            // A box reaches only the innermost recorder, so outer counts just the box made after
            // inner has gone.
            EXPECT_EQ(inner.boxCount, 1u);
        }
        MsgBox("x", "y", MB_OK);
        EXPECT_EQ(outer.boxCount, 1u);
    }
    EXPECT_EQ(&CurrentMessageHandler(), before);
}

TEST(MsgBox, RecorderKeepsOnlyTheLatestBoxes) {
    // A recorder built with a limit of 3 drops its oldest boxes, while boxCount still counts every
    // box shown.
    TMessageRecorder rec(3);
    for (int i = 0; i < 5; ++i) rec.Show(std::to_string(i), "c", MB_OK);
    ASSERT_EQ(rec.boxes.size(), 3u);
    EXPECT_EQ(rec.boxes.front().text, "2");
    EXPECT_EQ(rec.boxCount, 5u);
}
