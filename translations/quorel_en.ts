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
    <message>
        <source>%1
%2
本机监听 %3 仍在，目标恢复后会自动继续转发。</source>
        <translation>%1
%2
The local listener %3 stays up; forwarding resumes by itself once the target answers.</translation>
    </message>
    <message>
        <source>%1
本机监听 %2 仍在，目标恢复后会自动继续转发。</source>
        <translation>%1
The local listener %2 stays up; forwarding resumes by itself once the target answers.</translation>
    </message>
    <message>
        <source>目标不可达</source>
        <translation>Target unreachable</translation>
    </message>
    <message>
        <source>目标已恢复</source>
        <translation>Target reachable again</translation>
    </message>
    <message>
        <source>%1 可以连接，%2 正在转发。</source>
        <translation>%1 accepts connections again; %2 is forwarding.</translation>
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
    <name>FirstRunNotice</name>
    <message>
        <source>动态地址接口还是示例地址，转发无法启动。请在转发设置中填写发现服务的真实地址并保存。</source>
        <translation>The discovery URL is still the example address, so forwarding cannot start. Enter your discovery service&apos;s real address in the forwarding settings and save.</translation>
    </message>
    <message>
        <source>打开转发设置</source>
        <translation>Open forwarding settings</translation>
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
    <message>
        <source>复制路径</source>
        <translation>Copy path</translation>
    </message>
    <message>
        <source>没有可以打开目录的文件管理器。日志目录：%1</source>
        <translation>No file manager can open the folder. Log folder: %1</translation>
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
    <name>ServiceControls</name>
    <message>
        <source>转发未运行，无需停止</source>
        <translation>Forwarding is not running; nothing to stop</translation>
    </message>
    <message>
        <source>转发未运行，请使用启动</source>
        <translation>Forwarding is not running; use Start</translation>
    </message>
    <message>
        <source>正在启动转发，请稍候</source>
        <translation>Forwarding is starting; please wait</translation>
    </message>
    <message>
        <source>转发已在运行</source>
        <translation>Forwarding is already running</translation>
    </message>
    <message>
        <source>正在停止转发，请稍候</source>
        <translation>Forwarding is stopping; please wait</translation>
    </message>
    <message>
        <source>正在检查，请稍候</source>
        <translation>A check is under way; please wait</translation>
    </message>
</context>
<context>
    <name>SettingsEditor</name>
    <message>
        <source>请输入 1024 到 65535 之间的数字</source>
        <translation>Enter a number from 1024 to 65535</translation>
    </message>
    <message>
        <source>请输入 http:// 或 https:// 开头的完整地址</source>
        <translation>Enter a complete address beginning with http:// or https://</translation>
    </message>
</context>
<context>
    <name>SettingsStatusPanel</name>
    <message>
        <source>当前目标：</source>
        <translation>Current target: </translation>
    </message>
</context>
<context>
    <name>StatusCopyRow</name>
    <message>
        <source>复制地址</source>
        <translation>Copy address</translation>
    </message>
    <message>
        <source>复制目标</source>
        <translation>Copy target</translation>
    </message>
    <message>
        <source>复制发现命令</source>
        <translation>Copy discovery command</translation>
    </message>
    <message>
        <source>尚未解析目标，没有可复制的地址</source>
        <translation>No target resolved yet; nothing to copy</translation>
    </message>
</context>
<context>
    <name>StatusHeroPanel</name>
    <message>
        <source>%1。本机监听仍在，目标恢复后会自动继续转发。</source>
        <translation>%1. The local listener stays up; forwarding resumes by itself once the target answers.</translation>
    </message>
</context>
<context>
    <name>StatusTexts</name>
    <message>
        <source>未在转发（本地监听 %1）</source>
        <translation>Not forwarding (listening on %1)</translation>
    </message>
    <message>
        <source>连接被拒绝</source>
        <translation>connection refused</translation>
    </message>
    <message>
        <source>连接超时，目标没有应答</source>
        <translation>connection timed out, the target did not answer</translation>
    </message>
    <message>
        <source>网络或主机不可达</source>
        <translation>network or host unreachable</translation>
    </message>
    <message>
        <source>无法解析主机名</source>
        <translation>host name cannot be resolved</translation>
    </message>
    <message>
        <source>目标不可达</source>
        <translation>Target unreachable</translation>
    </message>
    <message>
        <source>%1 无法连接</source>
        <translation>%1 does not accept connections</translation>
    </message>
    <message>
        <source>%1 无法连接（%2）</source>
        <translation>%1 does not accept connections (%2)</translation>
    </message>
    <message>
        <source>目标不可达：%1</source>
        <translation>Target unreachable: %1</translation>
    </message>
</context>
</TS>
