<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>BrevantApp::SettingsForm</name>
    <message>
        <source>界面语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>跟随系统</source>
        <translation>Follow the desktop</translation>
    </message>
    <message>
        <source>重新启动 Quorel 后生效</source>
        <translation>Takes effect when Quorel restarts</translation>
    </message>
</context>
</TS>
