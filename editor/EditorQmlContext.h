#pragma once

#include <QString>

class COrvaneApplication;
class NaroSettings;
class OrvaneEditor;
class QQmlEngine;
class RecordServiceClient;
class UndoManager;

// What the editor's screens reach by name: the context properties and the two singletons of
// the module "OrvaneEditor". The program sets them up at start; tests build the same scene.
struct EditorQmlContext
{
    UndoManager *undoManager = nullptr;
    RecordServiceClient *recordClient = nullptr;
    QString projectPath;
    NaroSettings *settings = nullptr;
    bool debug = false;

    // "UndoManager", "gRecordClient", "projectPath", "gNaroSettings", "ZON_DEBUG"; the settings
    // object takes the debug flag.
    void install(QQmlEngine &engine) const;
    // "projectOpenSuccess", known only after the open.
    static void setProjectOpened(QQmlEngine &engine, bool opened);
    // The singletons OrvaneEditor and OrvaneEditorApp; once per process.
    static void registerSingletons(OrvaneEditor *editor, COrvaneApplication *app);
    // The timeline's edit rules, created by the timeline panel (registerSingletons calls it).
    static void registerTimelineTypes();
};
