/*
 * Checks how an error box's text is formed and what the failure types carry. MessageBoxText adds a
 * closing stop, ShortenForBox cuts over-long messages and MessageBoxCaption takes a title from a
 * program path. FileFailure picks its message from an errno value, and what() gives messages as
 * UTF-8.
 */
#include "core/failure/failure.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace trovik {
namespace {

// The last character's code is compared with '.': 'é', '8' and '/' lie above it and gain a stop.
// '.', '!' (0x21), '-' (0x2D), a blank (0x20) and the empty text get nothing.
TEST(ErrorBox, AppendsAFullStopOnlyAfterACharacterAboveTheDot) {
    const std::pair<Text, Text> cases[] = {
        {u"Impossible de trouver le fichier spécifié",
         u"Impossible de trouver le fichier spécifié."},
        {u"Erreur E/S 28", u"Erreur E/S 28."},
        {u"''65 '' n'est pas une valeur entière valide",
         u"''65 '' n'est pas une valeur entière valide."},
        {u"Nom de fichier incorrect - /a/b/",
         u"Nom de fichier incorrect - /a/b/."}, // "/" is above "."
        {u"Done.", u"Done."},
        {u"Stop!", u"Stop!"},
        {u"a-", u"a-"},
        {u"a ", u"a "},
        {u"", u""},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(MessageBoxText(message), shown);
}

// The box shows a message exactly while it is of sane length; a longer quoted
// text loses its middle, so that the box comes at once and fits the screen.
TEST(ErrorBox, ALongQuotedTextIsCutInItsMiddle) {
    const Text tail = u"'' n'est pas une valeur entière valide";
    const auto quoted = [&](const Text& text) { return u"''" + text + tail; };
    // Thirty characters are kept on each side. A quoted text of 64 characters stays whole, while
    // one of 65 (30 + 5 + 30) becomes the first 30, an ellipsis and the last 30.
    const Text a30(30, u'a');
    const Text z30(30, u'z');
    // A 286-character message with no quotes, expected through unchanged.
    const Text path = u"Nom de fichier incorrect - /" + Text(258, u'p');
    // The pair straddles the 30th unit at both ends. The expected text drops each pair whole,
    // keeping 29 units a side rather than splitting a character.
    const Text smile = u"\U0001F600"; // two code units
    // In the unquoted case the whole message is cut: 150 + 1000 + 250 = 1400 characters become the
    // first 199, an ellipsis and the last 200.
    const struct {
        const char* name;
        Text message;
        Text shown;
    } cases[] = {
        {"short", quoted(u"65 "), quoted(u"65 ")},
        {"empty quote", quoted(u""), quoted(u"")},
        {"64 characters", quoted(Text(64, u'x')), quoted(Text(64, u'x'))},
        {"65 characters", quoted(a30 + Text(5, u'm') + z30), quoted(a30 + u"…" + z30)},
        {"ten million characters", quoted(a30 + Text(10'000'000, u'm') + z30),
         quoted(a30 + u"…" + z30)},
        {"apostrophes inside", quoted(u"''" + Text(28, u'a') + Text(100, u'm') + z30),
         quoted(u"''" + Text(28, u'a') + u"…" + z30)},
        {"a character of two units across the cut",
         quoted(Text(29, u'a') + smile + Text(100, u'm') + smile + Text(29, u'z')),
         quoted(Text(29, u'a') + u"…" + Text(29, u'z'))},
        {"the longest path", path, path},
        {"a long message without quotes", Text(150, u'a') + Text(1000, u'm') + Text(250, u'z'),
         Text(150, u'a') + Text(49, u'm') + u"…" + Text(200, u'z')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShortenForBox(c.message), c.shown);
        EXPECT_EQ(ShortenForBox(c.shown), c.shown); // what the box shows is short already
    }
}

// The name runs from after the last slash up to its first dot. Letters after the first are
// lowercased, and the first stays as it is, so 'TROVIK.EXE' gives 'Trovik' and 'eDITEUR' gives
// 'editeur'. A leading dot leaves nothing.
TEST(ErrorBox, CaptionIsTheProgramNameUpToItsFirstDot) {
    const std::pair<Text, Text> cases[] = {
        {u"/usr/lib/trovik/trovik", u"trovik"},
        {u"/opt/Editors/TROVIK.EXE", u"Trovik"},
        {u"/x/my.editor.bin", u"my"},
        {u"/x.y/Trovik", u"Trovik"},
        {u"trovik", u"trovik"},
        {u"/x/TROVÏK", u"Trovïk"},
        {u"/x/ÉDITEUR.BIN", u"Éditeur"}, // the first letter as it stands
        {u"/x/eDITEUR", u"editeur"},
        {u"/x/ΚΑΡΤΑ", u"Καρτα"},
        {u"/x/ΣΟΦΟΣ", u"Σοφοσ"},                               // simple mapping: no final sigma
        {u"/x/\U00010400\U00010401", u"\U00010400\U00010429"}, // a pair is one letter
        {u"/x/.hidden", u""},
        {u"", u""},
    };
    for (const auto& [file, caption] : cases)
        EXPECT_EQ(MessageBoxCaption(file), caption);
}

// Several errno values share one message. Only the two naming errors include the path.
TEST(FileFailure, ChoosesTheMessageFromTheSystemError) {
    const struct {
        int error;
        Text message;
    } cases[] = {
        {ENOENT, u"Impossible de trouver le fichier spécifié"},
        {ENOTDIR, u"Nom de fichier incorrect - /a/b"},
        {ENAMETOOLONG, u"Nom de fichier incorrect - /a/b"},
        {EMFILE, u"Trop de fichiers ouverts"},
        {ENFILE, u"Trop de fichiers ouverts"},
        {EACCES, u"Accès au fichier refusé"},
        {EPERM, u"Accès au fichier refusé"},
        {EISDIR, u"Accès au fichier refusé"},
        {EROFS, u"Accès au fichier refusé"},
        {ENOSPC, u"Erreur E/S 28"},
        {EFBIG, u"Erreur E/S 27"},
        {EIO, u"Erreur E/S 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(FileFailure(c.error, u"/a/b").message(), c.message);
    }
}

TEST(FileFailure, CarriesItsMessageAsUtf8ForLogsAndTools) {
    EXPECT_STREQ(FileFailure(EACCES, u"").what(), "Accès au fichier refusé");
}

// message() keeps the field whole, while what() shortens it to é plus 29 sevens, an ellipsis, then
// 29 sevens and x, which is 30 characters a side.
TEST(ConversionFailure, KeepsAHugeTextWholeAndGivesItShortenedAsUtf8) {
    const Text field = u"é" + Text(1'000'000, u'7') + u"x";
    const Failure failure = ConversionFailure(field);
    EXPECT_EQ(failure.message(), u"''" + field + u"'' n'est pas une valeur entière valide");
    EXPECT_STREQ(failure.what(), ("''é" + std::string(29, '7') + "…" + std::string(29, '7') +
                                  "x'' n'est pas une valeur entière valide")
                                     .c_str());
}

} // namespace
} // namespace trovik
