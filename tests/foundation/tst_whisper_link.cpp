// whisper.cpp, built from the cached sources, links into our programs; the speech-to-text
// plug-in loads at run time and exports only its C interface, not whisper.cpp's symbols.
#include <QtTest>

#include <dlfcn.h>
#include <whisper.h>

class TestWhisperLink : public QObject
{
    Q_OBJECT

private slots:
    void resolvesLanguageIds();
    void pluginExportsOnlyItsInterface();
};

void TestWhisperLink::resolvesLanguageIds()
{
    QCOMPARE(whisper_lang_id("english"), 0);
    QCOMPARE(whisper_lang_id("en"), 0);
    QVERIFY(whisper_lang_id("german") > 0);
    QCOMPARE(whisper_lang_id("no-such-language"), -1);
    QCOMPARE(QByteArray(whisper_lang_str(whisper_lang_id("chinese"))), QByteArray("zh"));
}

void TestWhisperLink::pluginExportsOnlyItsInterface()
{
    void *handle = dlopen(TRANSCRIBER_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(handle, dlerror());
    using VersionFunction = const char *(*)();
    auto version = reinterpret_cast<VersionFunction>(dlsym(handle, "getTranscriberPluginVersion"));
    QVERIFY(version);
    QCOMPARE(QByteArray(version()), QByteArray("1.0.0"));
    QVERIFY2(!dlsym(handle, "whisper_lang_id"), "whisper.cpp symbols leak out of the plug-in");
    QVERIFY2(!dlsym(handle, "ggml_init"), "ggml symbols leak out of the plug-in");
    dlclose(handle);
}

QTEST_GUILESS_MAIN(TestWhisperLink)
#include "tst_whisper_link.moc"
