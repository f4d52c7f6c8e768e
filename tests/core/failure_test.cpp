/*
 * Checks, through core/failure.h, how an error box's text and caption are formed, and which
 * message FileFailure takes from an errno value and gives as UTF-8. Each test runs its table of
 * inputs and expected outputs row by row.
 */
#include "core/failure.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace trovik {
namespace {

// A stop follows only a last character coded above '.', such as 'é', '8' or '/'. Nothing is added
// after '.', '!', '-', a blank, or to an empty text.
TEST(ErrorBox, AppendsAFullStopOnlyAfterACharacterAboveTheDot) {
    const std::pair<Text, Text> cases[] = {
        {u"Impossible de trouver le fichier spécifié", u"Impossible de trouver le fichier spécifié."},
        {u"Erreur E/S 28", u"Erreur E/S 28."},
        {u"''65 '' n'est pas une valeur entière valide", u"''65 '' n'est pas une valeur entière valide."},
        {u"Nom de fichier incorrect - /a/b/", u"Nom de fichier incorrect - /a/b/."}, // "/" is above "."
        {u"Done.", u"Done."},
        {u"Stop!", u"Stop!"},
        {u"a-", u"a-"},
        {u"a ", u"a "},
        {u"", u""},
    };
    for (const auto& [message, shown] : cases) EXPECT_EQ(MessageBoxText(message), shown);
}

// Case is folded after the first letter, which stays as it is. A surrogate pair counts as one
// letter, and a name starting with a dot gives an empty caption.
TEST(ErrorBox, CaptionIsTheProgramNameUpToItsFirstDot) {
    const std::pair<Text, Text> cases[] = {
        {u"/usr/lib/trovik/trovik", u"trovik"},
        {u"/opt/Editors/TROVIK.EXE", u"Trovik"},
        {u"/x/my.editor.bin", u"my"},
        {u"/x.y/Trovik", u"Trovik"},
        {u"trovik", u"trovik"},
        {u"/x/TROVÏK", u"Trovïk"},
        {u"/x/ÉDITEUR.BIN", u"Éditeur"},        // the first letter as it stands
        {u"/x/eDITEUR", u"editeur"},
        {u"/x/ΚΑΡΤΑ", u"Καρτα"},
        {u"/x/ΣΟΦΟΣ", u"Σοφοσ"},                // simple mapping: no final sigma
        {u"/x/\U00010400\U00010401", u"\U00010400\U00010429"}, // a pair is one letter
        {u"/x/.hidden", u""},
        {u"", u""},
    };
    for (const auto& [file, caption] : cases) EXPECT_EQ(MessageBoxCaption(file), caption);
}

// EISDIR and EROFS fall under the access message along with EACCES and EPERM.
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

// The accented message comes out as UTF-8 bytes even when the path is empty.
TEST(FileFailure, CarriesItsMessageAsUtf8ForLogsAndTools) {
    EXPECT_STREQ(FileFailure(EACCES, u"").what(), "Accès au fichier refusé");
}

} // namespace
} // namespace trovik
