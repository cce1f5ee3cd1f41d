<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>BrevantApp::NotificationTexts</name>
    <message>
        <source>原因：%1
%2</source>
        <translation>Cause: %1
%2</translation>
    </message>
    <message>
        <source>原因：%1</source>
        <translation>Cause: %1</translation>
    </message>
    <message>
        <source>转发失败</source>
        <translation>Forwarding failed</translation>
    </message>
    <message>
        <source>%1
转发：%2</source>
        <translation>%1
Forwarding: %2</translation>
    </message>
    <message>
        <source>转发已恢复</source>
        <translation>Forwarding restored</translation>
    </message>
    <message>
        <source>%1 正在转发。</source>
        <translation>Forwarding %1 again.</translation>
    </message>
    <message>
        <source>iSCSI 目标已变更</source>
        <translation>iSCSI target changed</translation>
    </message>
    <message>
        <source>正在使用缓存目标 %1，目标可能已变更。
上次成功获取：%2</source>
        <translation>Using the cached target %1; the target may have moved.
Last successful lookup: %2</translation>
    </message>
    <message>
        <source>动态地址接口不可用</source>
        <translation>Discovery URL unavailable</translation>
    </message>
    <message>
        <source>%1 -&gt; %2
转发已改用新目标，已打开的 iSCSI 会话已断开，需要重新连接。</source>
        <translation>%1 -&gt; %2
Forwarding now uses the new target. Open iSCSI sessions were disconnected and must reconnect.</translation>
    </message>
</context>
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
<context>
    <name>DBusDesktopNotifier</name>
    <message>
        <source>打开控制台</source>
        <translation>Open Quorel</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
</context>
<context>
    <name>LogsPage</name>
    <message>
        <source>搜索日志</source>
        <translation>Search the log</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>警告和错误</source>
        <translation>Warnings and errors</translation>
    </message>
    <message>
        <source>仅错误</source>
        <translation>Errors only</translation>
    </message>
    <message>
        <source>日志级别</source>
        <translation>Log level</translation>
    </message>
    <message>
        <source>自动换行</source>
        <translation>Wrap lines</translation>
    </message>
    <message>
        <source>没有符合条件的日志</source>
        <translation>No matching log lines</translation>
    </message>
</context>
<context>
    <name>MenuBarView</name>
    <message>
        <source>目标：</source>
        <translation>Target: </translation>
    </message>
</context>
<context>
    <name>StatusTexts</name>
    <message>
        <source>未在转发（本地监听 %1）</source>
        <translation>Not forwarding (listening on %1)</translation>
    </message>
</context>
</TS>
