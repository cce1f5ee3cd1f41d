<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AppSection</name>
    <message>
        <source>状态总览</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>转发设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>运行日志</source>
        <translation>Log</translation>
    </message>
</context>
<context>
    <name>BrevantApp::AutoStartEntry</name>
    <message>
        <source>已开启，登录 Linux 后会自动启动 App。</source>
        <translation>On: Quorel starts when you log in to Linux.</translation>
    </message>
    <message>
        <source>已关闭，登录 Linux 后不会自动启动。</source>
        <translation>Off: Quorel does not start when you log in to Linux.</translation>
    </message>
    <message>
        <source>开机启动状态变更失败。</source>
        <translation>Could not change start at login.</translation>
    </message>
</context>
<context>
    <name>BrevantApp::DisplayTexts</name>
    <message>
        <source>App 启动的转发进程</source>
        <translation>Forwarder started by Quorel</translation>
    </message>
    <message>
        <source>检测到已有转发进程</source>
        <translation>Existing forwarder found</translation>
    </message>
    <message>
        <source>尚未解析</source>
        <translation>Not resolved yet</translation>
    </message>
</context>
<context>
    <name>BrevantApp::ErrorExplanations</name>
    <message>
        <source>无法连接动态地址接口，请检查网络和接口地址。</source>
        <translation>Cannot reach the discovery URL. Check the network and the URL.</translation>
    </message>
    <message>
        <source>动态地址接口响应超时，服务器可能繁忙或网络不通。</source>
        <translation>The discovery URL timed out. The server may be busy or the network down.</translation>
    </message>
    <message>
        <source>动态地址接口的应答没有 Location 头，无法得知目标地址。</source>
        <translation>The discovery URL answered without a Location header, so the target is unknown.</translation>
    </message>
    <message>
        <source>动态地址接口返回的 Location 不是有效的目标地址。</source>
        <translation>The Location the discovery URL returned is not a valid target.</translation>
    </message>
    <message>
        <source>动态地址接口返回的不是 HTTP 应答，请检查接口地址和端口。</source>
        <translation>The discovery URL did not answer with HTTP. Check its address and port.</translation>
    </message>
    <message>
        <source>动态地址接口的 TLS 证书不受信任。</source>
        <translation>The discovery URL&apos;s TLS certificate is not trusted.</translation>
    </message>
    <message>
        <source>本地监听端口已被其他程序占用，请关闭该程序或更换端口。</source>
        <translation>Another program is using the listen port. Close it or choose another port.</translation>
    </message>
    <message>
        <source>未找到 socat，请安装 socat 软件包。</source>
        <translation>socat not found. Install the socat package.</translation>
    </message>
    <message>
        <source>socat 无法运行，请检查文件的执行权限或重新安装 socat。</source>
        <translation>socat cannot run. Check that the file is executable, or reinstall socat.</translation>
    </message>
    <message>
        <source>socat 启动后立即退出，原因见错误描述。</source>
        <translation>socat exited right after starting; the error details say why.</translation>
    </message>
    <message>
        <source>socat 已启动，但没有在本地端口上开始监听。</source>
        <translation>socat started but is not listening on the local port.</translation>
    </message>
    <message>
        <source>动态地址接口给出的目标就是本机监听地址，转发会指向自己，已拒绝。</source>
        <translation>The discovery URL named the listen address itself as the target; forwarding would loop, so it was refused.</translation>
    </message>
    <message>
        <source>本地监听端口无效，请使用 1024 到 65535 之间的端口。</source>
        <translation>Invalid listen port. Use a port from 1024 to 65535.</translation>
    </message>
    <message>
        <source>配置文件无法写入，请检查配置目录的权限和磁盘空间。</source>
        <translation>Cannot write the configuration file. Check the folder&apos;s permissions and the free disk space.</translation>
    </message>
</context>
<context>
    <name>BrevantApp::FeedbackLabel</name>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>设置反馈</source>
        <translation>Settings feedback</translation>
    </message>
</context>
<context>
    <name>BrevantApp::ForwarderExecutable</name>
    <message>
        <source>已内置</source>
        <translation>Bundled</translation>
    </message>
    <message>
        <source>系统 socat：%1</source>
        <translation>System socat: %1</translation>
    </message>
    <message>
        <source>socat 无法执行：%1</source>
        <translation>socat is not executable: %1</translation>
    </message>
    <message>
        <source>未找到 socat，请安装 socat 软件包</source>
        <translation>socat not found; install the socat package</translation>
    </message>
</context>
<context>
    <name>BrevantApp::LineLimitedLabel</name>
    <message>
        <source>%1：%2</source>
        <comment>a title and its value, read as one</comment>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>BrevantApp::LogsPage</name>
    <message>
        <source>运行日志</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>最新日志显示在最上方，最多显示最近 500 行；完整日志可点击打开目录查看。</source>
        <translation>Newest lines first, up to the last 500. Open Folder shows the whole log.</translation>
    </message>
    <message>
        <source>复制日志</source>
        <translation>Copy Log</translation>
    </message>
    <message>
        <source>打开目录</source>
        <translation>Open Folder</translation>
    </message>
    <message>
        <source>刷新日志</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>清空日志</source>
        <translation>Clear Log</translation>
    </message>
    <message>
        <source>暂无日志</source>
        <translation>No log lines yet</translation>
    </message>
    <message>
        <source>要清空运行日志吗？</source>
        <translation>Clear the service log?</translation>
    </message>
    <message>
        <source>日志文件 %1 中的全部内容都会被删除，无法恢复。</source>
        <translation>Everything in the log file %1 will be deleted. This cannot be undone.</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>BrevantApp::MainWindowView</name>
    <message>
        <source>导航</source>
        <translation>Navigation</translation>
    </message>
    <message>
        <source>Quorel 系统托盘后台运行</source>
        <translation>Quorel runs in the system tray</translation>
    </message>
    <message>
        <source>版本 %1</source>
        <translation>Version %1</translation>
    </message>
</context>
<context>
    <name>BrevantApp::MenuBarView</name>
    <message>
        <source>打开控制台</source>
        <translation>Open Quorel</translation>
    </message>
    <message>
        <source>启动转发</source>
        <translation>Start Forwarding</translation>
    </message>
    <message>
        <source>停止转发</source>
        <translation>Stop Forwarding</translation>
    </message>
    <message>
        <source>重启转发</source>
        <translation>Restart Forwarding</translation>
    </message>
    <message>
        <source>立即检查</source>
        <translation>Check Now</translation>
    </message>
    <message>
        <source>退出 Quorel</source>
        <translation>Quit Quorel</translation>
    </message>
    <message>
        <source>状态：%1</source>
        <translation>Status: %1</translation>
    </message>
    <message>
        <source>监听：%1</source>
        <translation>Listening on: %1</translation>
    </message>
    <message>
        <source>目标：%1</source>
        <translation>Target: %1</translation>
    </message>
    <message>
        <source>转发进程：%1</source>
        <translation>Forwarder: %1</translation>
    </message>
    <message>
        <source>活动连接：%1</source>
        <translation>Connections: %1</translation>
    </message>
</context>
<context>
    <name>BrevantApp::NamedNotifier</name>
    <message>
        <source>%1：%2</source>
        <extracomment>A notification&apos;s summary for one of several forwarders: its name, then the summary.</extracomment>
        <translation>%1: %2</translation>
    </message>
</context>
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
    <message>
        <source>iSCSI 目标反复变化</source>
        <translation>iSCSI target keeps changing</translation>
    </message>
    <message>
        <source>动态地址接口在 %1 之间来回切换。
转发保持使用 %2，等它稳定后再切换。</source>
        <translation>The discovery URL keeps switching between %1.
Forwarding stays on %2 until it settles.</translation>
    </message>
    <message>
        <source>、</source>
        <comment>between the targets of a list</comment>
        <translation>, </translation>
    </message>
</context>
<context>
    <name>BrevantApp::ServiceState</name>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>尚未检查</source>
        <translation>Not checked yet</translation>
    </message>
    <message>
        <source>未检测</source>
        <translation>Unknown</translation>
    </message>
</context>
<context>
    <name>BrevantApp::ServiceSummaryView</name>
    <message>
        <source>服务摘要</source>
        <translation>Service Summary</translation>
    </message>
    <message>
        <source>关闭窗口后仍会保留系统托盘后台。</source>
        <translation>Closing the window keeps Quorel running in the tray.</translation>
    </message>
    <message>
        <source>退出程序</source>
        <translation>Quit</translation>
    </message>
</context>
<context>
    <name>BrevantApp::SettingsEditor</name>
    <message>
        <source>修改配置后请点击保存设置。</source>
        <translation>Click Save Settings after making changes.</translation>
    </message>
    <message>
        <source>动态地址接口无效，请输入 http:// 或 https:// 开头的完整地址。</source>
        <translation>Invalid discovery URL. Enter a full address starting with http:// or https://.</translation>
    </message>
    <message>
        <source>本地监听端口无效，请输入 1024 到 65535 之间的数字。</source>
        <translation>Invalid listen port. Enter a number from 1024 to 65535.</translation>
    </message>
    <message>
        <source>正在保存设置...</source>
        <translation>Saving settings...</translation>
    </message>
    <message>
        <source>检测到设置变更，正在先保存...</source>
        <translation>Settings changed; saving them first...</translation>
    </message>
    <message>
        <source>保存失败：%1</source>
        <translation>Save failed: %1</translation>
    </message>
    <message>
        <source>设置已保存，运行中的转发已按新配置自动重启。</source>
        <translation>Settings saved. The running forwarder was restarted with them.</translation>
    </message>
    <message>
        <source>设置已保存。启动状态变更请使用上方启动/停止按钮。</source>
        <translation>Settings saved. Use Start or Stop above to start or stop forwarding.</translation>
    </message>
    <message>
        <source>已恢复默认值，点击保存设置后生效。</source>
        <translation>Defaults restored. Click Save Settings to apply them.</translation>
    </message>
    <message>
        <source>开机启动设置失败：%1</source>
        <translation>Could not change start at login: %1</translation>
    </message>
    <message>
        <source>开机启动已开启，点击保存设置后同步保存偏好。</source>
        <translation>Start at login is on. Click Save Settings to keep the preference.</translation>
    </message>
    <message>
        <source>开机启动已关闭，点击保存设置后同步保存偏好。</source>
        <translation>Start at login is off. Click Save Settings to keep the preference.</translation>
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
    <message>
        <source>本地监听地址</source>
        <translation>Listen address</translation>
    </message>
    <message>
        <source>本地监听端口</source>
        <translation>Listen port</translation>
    </message>
    <message>
        <source>动态地址接口</source>
        <translation>Discovery URL</translation>
    </message>
    <message>
        <source>检查间隔</source>
        <translation>Check interval</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>seconds</translation>
    </message>
    <message>
        <source>失败阈值</source>
        <translation>Failure threshold</translation>
    </message>
    <message>
        <source>次</source>
        <translation>failed checks</translation>
    </message>
    <message>
        <source>日志保留天数</source>
        <translation>Keep log for</translation>
    </message>
    <message>
        <source>天</source>
        <translation>days</translation>
    </message>
    <message>
        <source>开机启动</source>
        <translation>Start at login</translation>
    </message>
    <message>
        <source>检查间隔（秒）</source>
        <translation>Check interval (seconds)</translation>
    </message>
    <message>
        <source>失败阈值（次）</source>
        <translation>Failure threshold (failed checks)</translation>
    </message>
    <message>
        <source>日志保留天数（天）</source>
        <translation>Keep log for (days)</translation>
    </message>
    <message>
        <source>桌面通知</source>
        <translation>Desktop notifications</translation>
    </message>
    <message>
        <source>最短 %1 秒</source>
        <translation>At least %1 seconds</translation>
    </message>
</context>
<context>
    <name>BrevantApp::SettingsPage</name>
    <message>
        <source>转发设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>配置监听端口、动态地址接口、检查间隔和运行策略。</source>
        <translation>Listen port, discovery URL, check interval and how Quorel runs.</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Restore Defaults</translation>
    </message>
    <message>
        <source>保存设置</source>
        <translation>Save Settings</translation>
    </message>
</context>
<context>
    <name>BrevantApp::SettingsStatusPanel</name>
    <message>
        <source>检查动态端口</source>
        <translation>Check Now</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>转发进程</source>
        <translation>Forwarder</translation>
    </message>
    <message>
        <source>进程 PID</source>
        <translation>Process ID</translation>
    </message>
    <message>
        <source>上次检查</source>
        <translation>Last check</translation>
    </message>
    <message>
        <source>最近错误</source>
        <translation>Last error</translation>
    </message>
    <message>
        <source>当前目标：%1</source>
        <translation>Current target: %1</translation>
    </message>
</context>
<context>
    <name>BrevantApp::SidebarHeader</name>
    <message>
        <source>系统托盘后台运行</source>
        <translation>Runs in the tray</translation>
    </message>
</context>
<context>
    <name>BrevantApp::StatusHeroPanel</name>
    <message>
        <source>启动转发</source>
        <translation>Start Forwarding</translation>
    </message>
    <message>
        <source>停止转发</source>
        <translation>Stop Forwarding</translation>
    </message>
    <message>
        <source>重启</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>检查</source>
        <translation>Check</translation>
    </message>
</context>
<context>
    <name>BrevantApp::StatusPage</name>
    <message>
        <source>状态总览</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>确认转发是否正在工作，并执行常用控制。</source>
        <translation>See whether forwarding works, and control it.</translation>
    </message>
    <message>
        <source>动态地址接口</source>
        <translation>Discovery URL</translation>
    </message>
    <message>
        <source>内置转发组件</source>
        <translation>Forwarder program</translation>
    </message>
    <message>
        <source>最近错误</source>
        <translation>Last error</translation>
    </message>
    <message>
        <source>错误详情</source>
        <translation>Error details</translation>
    </message>
</context>
<context>
    <name>BrevantApp::StatusQuickGrid</name>
    <message>
        <source>本地监听</source>
        <translation>Listen address</translation>
    </message>
    <message>
        <source>当前目标</source>
        <translation>Current target</translation>
    </message>
    <message>
        <source>转发进程</source>
        <translation>Forwarder</translation>
    </message>
    <message>
        <source>上次检查</source>
        <translation>Last check</translation>
    </message>
    <message>
        <source>活动连接</source>
        <translation>Connections</translation>
    </message>
</context>
<context>
    <name>BrevantApp::StatusTexts</name>
    <message>
        <source>App 启动的 socat</source>
        <translation>socat started by Quorel</translation>
    </message>
    <message>
        <source>检测到已有 socat</source>
        <translation>Existing socat found</translation>
    </message>
    <message>
        <source>端口被未知进程占用</source>
        <translation>Port held by an unknown process</translation>
    </message>
    <message>
        <source>端口被 %1 占用 [PID=%2]</source>
        <translation>Port held by %1 [PID=%2]</translation>
    </message>
    <message>
        <source>未监听</source>
        <translation>Not listening</translation>
    </message>
    <message>
        <source>本次运行尚未成功获取</source>
        <translation>Not yet since Quorel started</translation>
    </message>
    <message>
        <source>动态地址接口不可用，正在使用缓存目标 %1（上次成功获取：%2）</source>
        <translation>Discovery URL unavailable; using the cached target %1 (last successful lookup: %2)</translation>
    </message>
    <message>
        <source>未检测</source>
        <translation>Not counted</translation>
    </message>
    <message>
        <source>无连接</source>
        <translation>No connections</translation>
    </message>
    <message numerus="yes">
        <source>%n 个连接</source>
        <translation>
            <numerusform>%n connection</numerusform>
            <numerusform>%n connections</numerusform>
        </translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Quorel：%1</source>
        <translation>Quorel: %1</translation>
    </message>
    <message>
        <source>未在转发（本地监听 %1）</source>
        <translation>Not forwarding (listening on %1)</translation>
    </message>
    <message>
        <source>活动连接：%1</source>
        <translation>Connections: %1</translation>
    </message>
    <message>
        <source>原因：%1</source>
        <translation>Cause: %1</translation>
    </message>
    <message>
        <source>动态地址接口不可用，正在使用缓存目标</source>
        <translation>Discovery URL unavailable; using the cached target</translation>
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
        <translation>Starting forwarding, please wait</translation>
    </message>
    <message>
        <source>转发已在运行</source>
        <translation>Forwarding is already running</translation>
    </message>
    <message>
        <source>正在停止转发，请稍候</source>
        <translation>Stopping forwarding, please wait</translation>
    </message>
    <message>
        <source>正在检查，请稍候</source>
        <translation>Checking, please wait</translation>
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
    <name>StatusPresentation</name>
    <message>
        <source>关闭</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>已关闭</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>本机端口没有转发服务。</source>
        <translation>Nothing forwards on the local port.</translation>
    </message>
    <message>
        <source>转发服务当前未运行，配置保存后需要手动启动。</source>
        <translation>Not running; start it after saving the settings.</translation>
    </message>
    <message>
        <source>启动中</source>
        <translation>Starting</translation>
    </message>
    <message>
        <source>正在启动</source>
        <translation>Starting</translation>
    </message>
    <message>
        <source>正在建立本机监听和目标转发。</source>
        <translation>Setting up the listener and the forwarding to the target.</translation>
    </message>
    <message>
        <source>正在启动本地监听和转发进程。</source>
        <translation>Starting the listener and the forwarder.</translation>
    </message>
    <message>
        <source>运行中</source>
        <translation>Running</translation>
    </message>
    <message>
        <source>转发服务正在工作。</source>
        <translation>Forwarding works.</translation>
    </message>
    <message>
        <source>转发服务正在运行，本机 iSCSI 客户端可连接本地监听地址。</source>
        <translation>Forwarding is running; local iSCSI clients can connect to the listen address.</translation>
    </message>
    <message>
        <source>关闭中</source>
        <translation>Stopping</translation>
    </message>
    <message>
        <source>停止中</source>
        <translation>Stopping</translation>
    </message>
    <message>
        <source>正在停止</source>
        <translation>Stopping</translation>
    </message>
    <message>
        <source>正在关闭当前转发进程。</source>
        <translation>Stopping the current forwarder.</translation>
    </message>
    <message>
        <source>正在停止当前转发进程。</source>
        <translation>Stopping the current forwarder.</translation>
    </message>
    <message>
        <source>异常</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>转发服务需要处理错误后再运行。</source>
        <translation>Fix the error, then start again.</translation>
    </message>
    <message>
        <source>转发服务出现异常，请查看最近错误或运行日志。</source>
        <translation>Forwarding failed; see the last error or the log.</translation>
    </message>
    <message>
        <source>检查中</source>
        <translation>Checking</translation>
    </message>
    <message>
        <source>正在检查</source>
        <translation>Checking</translation>
    </message>
    <message>
        <source>正在检查目标地址和本机监听。</source>
        <translation>Checking the target and the local listener.</translation>
    </message>
    <message>
        <source>正在检查目标地址、监听端口和转发进程状态。</source>
        <translation>Checking the target, the listen port and the forwarder.</translation>
    </message>
</context>
<context>
    <name>StatusTexts</name>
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
