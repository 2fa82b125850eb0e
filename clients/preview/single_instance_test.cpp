/*
 * Tests IsCloseRequest on argument lists and InstanceFolder's fallback. With XDG_RUNTIME_DIR unset
 * and TMPDIR pointed at a fresh folder, it checks the private folder's path and mode and its reuse
 * by a second call. It also checks refusal of that folder once it is open to others or replaced by
 * a link, and the return of a set runtime folder as it stands. The environment is restored at the
 * end.
 */
#include "clients/preview/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include "clients/shared/client_error.h"

namespace quorvane::preview {
namespace {

TEST(IsCloseRequest, OnlyTheFirstArgumentInAnyCase) {
    EXPECT_TRUE(IsCloseRequest({"/close"}));
    EXPECT_TRUE(IsCloseRequest({"/ClOsE", "x"}));
    EXPECT_FALSE(IsCloseRequest({}));
    EXPECT_FALSE(IsCloseRequest({"file.preview", "/CLOSE"}));
    EXPECT_FALSE(IsCloseRequest({"/CLOSED"}));
}

// Without a runtime folder the lock and socket go to a folder of the user's own in the
// temporary folder, which nobody else may use.
TEST(InstanceFolder, APrivateFolderWhenThereIsNoRuntimeFolder) {
    QTemporaryDir temp;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    // The expected path depends on the temporary folder following TMPDIR.
    qputenv("TMPDIR", temp.path().toUtf8());
    const QString expected = temp.path() + "/quorvane-" + QString::number(getuid());

    EXPECT_EQ(InstanceFolder(), expected);
    struct stat info {};
    ASSERT_EQ(stat(expected.toUtf8().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700);
    EXPECT_EQ(InstanceFolder(), expected) << "the folder of an earlier start";

    chmod(expected.toUtf8().constData(), 0777);
    EXPECT_THROW(InstanceFolder(), client::ClientError) << "open to others";
    rmdir(expected.toUtf8().constData());
    // The link points at a folder of this user, yet it is refused because lstat sees the link
    // itself.
    ASSERT_EQ(symlink(temp.path().toUtf8().constData(), expected.toUtf8().constData()), 0);
    EXPECT_THROW(InstanceFolder(), client::ClientError) << "a link";

    // The path need not exist: the runtime folder is returned without any check.
    qputenv("XDG_RUNTIME_DIR", "/run/user/4711");
    EXPECT_EQ(InstanceFolder(), "/run/user/4711");
    runtime.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", runtime);
    tmpdir.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", tmpdir);
}

}  // namespace
}  // namespace quorvane::preview
