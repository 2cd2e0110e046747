// The recap pane follows a real model download from a loopback host.

#include "PaneFixture.h"

#include "support/LoopbackHttpServer.h"
#include "support/TinyGguf.h"
#include "viewmodels/LibraryViewModel.h"
#include "views/detail/ModelDownloadCard.h"
#include "views/detail/PlaybackRecapView.h"
#include "views/detail/ReadyToGenerateCard.h"
#include "views/detail/RecapContentView.h"

#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using RecapRules::Body;

namespace {

// The path the model download requests from the host; the loopback server answers here.
const QString modelPath = QStringLiteral("/ggml-org/gemma-3-1b-it-GGUF/resolve/main/gemma-3-1b-it-Q4_K_M.gguf");

class RecapModelDownload : public PaneFixture {
protected:
    void SetUp() override
    {
        PaneFixture::SetUp();
        // Set after the base SetUp, so the model host points at this test's loopback server.
        qputenv("NIMBREL_MODEL_HOST", server.url(QString()).toString().toUtf8());
    }
    void TearDown() override
    {
        qunsetenv("NIMBREL_MODEL_HOST");
        PaneFixture::TearDown();
    }

    PlaybackRecapView& recapPane()
    {
        // A transcript and no summary, so the recap tab asks for the model.
        RecordingItem item = makeRecording(QStringLiteral("Sync"), 3);
        item.transcript = QStringLiteral("we talked about the plan");
        // The library is seeded before makeDetailArea, which builds the view model from it.
        seedLibrary({item});
        makeDetailArea();
        m_vm->library().setActiveDetailTab(DetailViewTab::recap);
        settle();
        return *m_area->recapView()->playbackView();
    }

    QPushButton* downloadButton(PlaybackRecapView& view) const
    {
        // Null when the body is anything other than the download card.
        auto* card = qobject_cast<ModelDownloadCard*>(view.bodyWidget());
        return card ? card->downloadButton() : nullptr;
    }

    LoopbackHttpServer server;
};

} // namespace

TEST_F(RecapModelDownload, FinishedDownloadSwitchesTheCardAway)
{
    // A tiny model file padded with 4096 zero bytes; the switch to readyToGenerate shows that this
    // counts as a complete file.
    server.setBody(modelPath, TinyGguf::bytes() + QByteArray(4096, '\0'));
    PlaybackRecapView& view = recapPane();
    ASSERT_EQ(view.body(), Body::modelDownload);
    ASSERT_TRUE(downloadButton(view));
    EXPECT_EQ(downloadButton(view)->text(), "Download Summary Model (~768 MB)");

    QTest::mouseClick(downloadButton(view), Qt::LeftButton);
    // The progress bar appears as soon as the button is clicked.
    EXPECT_TRUE(view.bodyWidget()->findChild<QProgressBar*>(QStringLiteral("recapDownloadProgress")));
    ASSERT_TRUE(waitFor([&] { return view.body() != Body::modelDownload; }, 10000));
    EXPECT_EQ(view.body(), Body::readyToGenerate);
    EXPECT_TRUE(qobject_cast<ReadyToGenerateCard*>(view.bodyWidget()));
    EXPECT_TRUE(view.generateButton()->isVisible());
}

TEST_F(RecapModelDownload, TheProgressBarIsKeptAndCountsWithItsLabel)
{
    // Half the file, then the host stalls: the download stays under way.
    LoopbackHttpServer::Response half;
    // A 4096-byte body of which only 2048 bytes are sent before the host stalls, so the download
    // never ends during the test.
    half.body = QByteArray("GGUF") + QByteArray(4092, '\0');
    half.sendOnly = 2048;
    half.stallAfterPartialBody = true;
    server.setResponse(modelPath, half);
    PlaybackRecapView& view = recapPane();
    ASSERT_TRUE(downloadButton(view));
    QTest::mouseClick(downloadButton(view), Qt::LeftButton);
    const QPointer<QProgressBar> bar = view.bodyWidget()->findChild<QProgressBar*>(QStringLiteral("recapDownloadProgress"));
    ASSERT_TRUE(bar);
    // A screen reader holds on to the bar it found: that bar must count.
    ASSERT_TRUE(waitFor([&] { return bar && bar->value() >= 400; }, 10000));
    // The body still shows that same bar, not a new one.
    EXPECT_EQ(view.bodyWidget()->findChild<QProgressBar*>(QStringLiteral("recapDownloadProgress")), bar.data());
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(bar.data());
    ASSERT_NE(face->valueInterface(), nullptr);
    EXPECT_EQ(face->valueInterface()->currentValue().toInt(), bar->value());
    EXPECT_EQ(face->text(QAccessible::Name), "Summary Model Download");
    auto* label = view.bodyWidget()->findChild<QLabel*>(QStringLiteral("recapDownloadMessage"));
    ASSERT_NE(label, nullptr);
    // The label's percentage is the bar value divided by ten; for example, a value of 500 must
    // read "50%".
    EXPECT_TRUE(label->text().contains(QString::number(bar->value() / 10) + QLatin1Char('%'))) << label->text().toStdString();
}

TEST_F(RecapModelDownload, FailedDownloadShowsTheErrorAndRetries)
{
    // Nothing is served at the model path yet.
    PlaybackRecapView& view = recapPane(); // the host knows no model: 404
    QTest::mouseClick(downloadButton(view), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return m_recapEngine->modelState().kind() == RecapModelState::Kind::error; }, 10000));
    settle();
    EXPECT_EQ(view.body(), Body::modelDownload);
    auto* error = view.bodyWidget()->findChild<QLabel*>(QStringLiteral("recapDownloadError"));
    ASSERT_TRUE(error);
    // The card shows the download error with this prefix and turns its button into a retry.
    EXPECT_TRUE(error->text().startsWith(QStringLiteral("Error: Download failed: "))) << error->text().toStdString();
    ASSERT_TRUE(downloadButton(view));
    EXPECT_EQ(downloadButton(view)->text(), "Retry Download");

    // The file is now served, so the retry completes and the ready card follows.
    server.setBody(modelPath, TinyGguf::bytes());
    QTest::mouseClick(downloadButton(view), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return view.body() == Body::readyToGenerate; }, 10000));
}
