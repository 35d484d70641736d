// Menu pictures: im0.bmp, im1.bmp, ... read from the language file's folder
// until the first missing one, with the mask colour made transparent; a
// missing folder and unreadable pictures are reported in error boxes.
#include "data/languagesettings.h"
#include "data/messageboxui.h"
#include "support/boxtexts.h"
#include "support/testfiles.h"
#include "workbench/imagemd.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsel::workbench;
using namespace tamsel::data;

namespace {

// Each test gets an empty pics/ folder set as the language's picture path, with the language
// marked loaded, and a fresh TImageLoadedDm that reads from it.
class MenuPicturesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ResetLanguageSettings();
        SetLanguageLoaded(true);
        // The path keeps its closing slash because file names are appended to it as they stand.
        // ThePathIsAPrefixWithoutAnAddedSeparator shows what happens without it.
        folder = dir.filePath("pics") + "/";
        ASSERT_TRUE(QDir().mkpath(folder));
        LanguageSettings().MenuPicturePath = folder;
    }
    void TearDown() override { ResetLanguageSettings(); }

    // A 16 x 16 bitmap of one colour with the mask colour in its top left pixel.
    void bitmap(int n, QColor colour, int size = 16) {
        // The top-left pixel gets the mask colour 255,0,255 and every other pixel keeps the fill.
        // After loading, pixel (0,0) is expected to have alpha 0 and pixel (1,0) alpha 255.
        QImage image(size, size, QImage::Format_RGB32);
        image.fill(colour);
        image.setPixelColor(0, 0, QColor(255, 0, 255));
        ASSERT_TRUE(image.save(folder + QStringLiteral("im%1.bmp").arg(n), "BMP"));
    }
    // Writes text under a picture file name, so the file exists but cannot be decoded as an image.
    void garbage(int n) {
        ASSERT_TRUE(tamsel::test::writeTextFile(folder + QStringLiteral("im%1.bmp").arg(n), "not a bitmap"));
    }
    QStringList boxTexts() const { return tamsel::test::BoxTexts(boxes); }
    // Samples the middle pixel of a list picture, away from the masked corner. It therefore
    // reports the fill colour even after the picture is scaled to the list's size.
    static QColor centre(const TImageList* il, int index) {
        return il->Pixmap(index).toImage().pixelColor(il->Width() / 2, il->Height() / 2);
    }

    QTemporaryDir dir;
    QString folder;
    RecordingMessageBoxUi boxes;
    ScopedMessageBoxUi scoped{boxes};
    // dm is declared last, so it is destroyed before the recorder and the temporary folder it
    // uses.
    TImageLoadedDm dm;
};

TEST_F(MenuPicturesFixture, ReadsUntilTheFirstMissingNumberWithTheMaskTransparent) {
    bitmap(0, Qt::red);
    bitmap(1, Qt::green);
    garbage(3); // after the gap: never read, so never reported
    // im0 and im1 exist and im2 does not, so loading stops after two pictures and never opens im3.
    TImageList* il = dm.LoadMenuPictures();
    // The returned list is the module's own IL member.
    ASSERT_EQ(il, dm.IL);
    EXPECT_TRUE(dm.Loaded());
    EXPECT_TRUE(boxes.shown.empty()) << boxTexts().join('\n').toStdString();
    ASSERT_EQ(il->Count(), 2);
    EXPECT_EQ(centre(il, 0), QColor(Qt::red));
    EXPECT_EQ(centre(il, 1), QColor(Qt::green));
    EXPECT_EQ(il->Pixmap(0).toImage().pixelColor(0, 0).alpha(), 0) << "the mask colour is transparent";
    EXPECT_EQ(il->Pixmap(0).toImage().pixelColor(1, 0).alpha(), 255);
}

TEST_F(MenuPicturesFixture, LoadsOnceUntilClearedAndFollowsTheLanguageSize) {
    // The list size is taken from the language settings when loading. With 24 here, a 16 x 16 file
    // comes out 24 x 24.
    LanguageSettings().MenuPictureSize = 24;
    bitmap(0, Qt::blue);
    ASSERT_EQ(dm.LoadMenuPictures()->Count(), 1);
    EXPECT_EQ(dm.IL->Width(), 24);
    EXPECT_EQ(dm.IL->Pixmap(0).size(), QSize(24, 24)) << "a 16 x 16 file scaled to the list's size";

    // im1 is added after the first load to show whether a second call reads the folder again.
    bitmap(1, Qt::yellow);
    EXPECT_EQ(dm.LoadMenuPictures()->Count(), 1) << "loaded: the list comes back unchanged";
    // Clearing empties the list and resets the loaded flag. The next call then reads the folder
    // again and finds both files.
    dm.ClearMenuPictures();
    EXPECT_FALSE(dm.Loaded());
    EXPECT_EQ(dm.IL->Count(), 0);
    EXPECT_EQ(dm.LoadMenuPictures()->Count(), 2) << "a login after a logout loads again";
}

TEST_F(MenuPicturesFixture, AnUnreadablePictureIsReportedAndKeepsItsIndexEmpty) {
    bitmap(0, Qt::red);
    // An undecodable file does not end the loop the way a missing one does. Index 1 keeps a fully
    // transparent entry, and im2 is still read into index 2.
    garbage(1);
    bitmap(2, Qt::green);
    TImageList* il = dm.LoadMenuPictures();
    ASSERT_NE(il, nullptr);
    EXPECT_TRUE(dm.Loaded());
    // Exactly one box is shown, naming the full path of the bad file; the good files add nothing.
    EXPECT_EQ(boxTexts(), QStringList{"Error reading picture file: " + folder + "im1.bmp"});
    EXPECT_EQ(boxes.terminationRequests, 0) << "the program goes on";
    ASSERT_EQ(il->Count(), 3);
    EXPECT_EQ(centre(il, 1).alpha(), 0);
    EXPECT_EQ(centre(il, 2), QColor(Qt::green)) << "im2.bmp keeps index 2";
}

TEST_F(MenuPicturesFixture, AMissingFolderIsReportedAtEveryAttempt) {
    for (const QString& path : {dir.filePath("none") + "/", QString()}) {
        boxes.shown.clear();
        LanguageSettings().MenuPicturePath = path;
        // A failed load leaves the module unloaded, so each call tries again and reports again:
        // two calls, two identical boxes. The text ends with the path as it was given.
        EXPECT_EQ(dm.LoadMenuPictures(), nullptr);
        EXPECT_EQ(dm.LoadMenuPictures(), nullptr);
        EXPECT_FALSE(dm.Loaded());
        const QString text = "Ошибка загрузки картинок: Папка не существует " + path;
        EXPECT_EQ(boxTexts(), QStringList({text, text}));
    }
}

TEST_F(MenuPicturesFixture, ThePathIsAPrefixWithoutAnAddedSeparator) {
    bitmap(0, Qt::red);
    LanguageSettings().MenuPicturePath = dir.filePath("pics"); // no closing "/"
    ASSERT_TRUE(QDir(dir.path()).exists("pics"));
    // The existence check passes because pics exists. The files looked up are pics followed
    // directly by im0.bmp, and none exist, so the result is an empty list and no box.
    TImageList* il = dm.LoadMenuPictures();
    ASSERT_NE(il, nullptr);
    EXPECT_EQ(il->Count(), 0) << "looked for pics" "im0.bmp";
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MenuPicturesFixture, ReadsAtMostAThousandAndOnePictures) {
    // A 2 x 2 picture keeps the files small. Files im0 to im1001 are written, 1002 in all, with no
    // gap, so only a cap can stop the loop: index 1000 is the last read, giving 1001 pictures.
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::gray);
    for (int i = 0; i <= 1001; ++i)
        ASSERT_TRUE(image.save(folder + QStringLiteral("im%1.bmp").arg(i), "BMP"));
    EXPECT_EQ(dm.LoadMenuPictures()->Count(), 1001);
}

} // namespace
