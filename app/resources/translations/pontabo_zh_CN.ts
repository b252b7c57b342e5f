<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<!-- Simplified Chinese for every text the window shows. Written by hand: the source text is the
     English text exactly as the window passes it to QCoreApplication::translate("Localizable", ...),
     line breaks included; "%1" stands for the version number. -->
<context>
    <name>Localizable</name>
    <!-- Window content -->
    <message>
        <source>File or folder with the same name already exists</source>
        <translation>已存在同名的文件或文件夹</translation>
    </message>
    <!-- Title bar and device list -->
    <message>
        <source>Pontabo</source>
        <translation>Pontabo</translation>
    </message>
    <message>
        <source>DEVICES</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>No connected devices</source>
        <translation>没有已连接的设备</translation>
    </message>
    <!-- Tabs and help pages -->
    <message>
        <source>Local</source>
        <translation>本地</translation>
    </message>
    <message>
        <source>URL</source>
        <translation>网址</translation>
    </message>
    <message>
        <source>Media Server</source>
        <translation>媒体服务器</translation>
    </message>
    <message>
        <source>Make sure your PC and VR headset are connected to the same Wi-Fi network.</source>
        <translation>请确保电脑和 VR 头显连接到同一个 Wi-Fi 网络。</translation>
    </message>
    <message>
        <source>Click "ADD" to add your files/folders, or drag the files/folders you want to transfer here.</source>
        <translation>点击“添加”添加文件/文件夹，或将要传输的文件/文件夹拖到这里。</translation>
    </message>
    <message>
        <source>To add videos by URL, copy the video link,
 click the "ADD" button, and paste the link here. For example: 
https:/ /example.com/video.mkv     http:/ /example.com/live.m3u8</source>
        <translation>要通过网址添加视频，请复制视频链接，
点击“添加”按钮，然后将链接粘贴到这里。例如：
https:/ /example.com/video.mkv     http:/ /example.com/live.m3u8</translation>
    </message>
    <message>
        <source>Click the "Add" button to configure the media servers for Dalumo video player 
 on your VR headset.</source>
        <translation>点击“添加”按钮，为 VR 头显上的 Dalumo 视频播放器
配置媒体服务器。</translation>
    </message>
    <message>
        <source>In Dalumo video player on your VR headset, select "Network",
click the "⨁" button,then click the "Copy from Pontabo" button.</source>
        <translation>在 VR 头显上的 Dalumo 视频播放器中选择“网络”，
点击“⨁”按钮，然后点击“从 Pontabo 复制”按钮。</translation>
    </message>
    <message>
        <source>Page 1</source>
        <translation>第 1 页</translation>
    </message>
    <message>
        <source>Page 2</source>
        <translation>第 2 页</translation>
    </message>
    <!-- Resource row: names of the image buttons -->
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Reveal in file manager</source>
        <translation>在文件管理器中显示</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <!-- ADD pop-over, help and settings buttons -->
    <message>
        <source>Admitted</source>
        <translation>已允许</translation>
    </message>
    <message>
        <source>ADD</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>FILE</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>FOLDER</source>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <!-- Server dialogs -->
    <message>
        <source>Add Server</source>
        <translation>添加服务器</translation>
    </message>
    <message>
        <source>Modify Server</source>
        <translation>修改服务器</translation>
    </message>
    <message>
        <source>Server Name</source>
        <translation>服务器名称</translation>
    </message>
    <message>
        <source>IPv4 or server address.</source>
        <translation>IPv4 或服务器地址。</translation>
    </message>
    <message>
        <source>Domain(Optional)</source>
        <translation>域（可选）</translation>
    </message>
    <message>
        <source>Coding</source>
        <translation>编码</translation>
    </message>
    <message>
        <source>Default Port</source>
        <translation>默认端口</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>端口</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>Server name cannot be empty.</source>
        <translation>服务器名称不能为空。</translation>
    </message>
    <message>
        <source>IPv4 or server name
 cannot be empty.</source>
        <translation>IPv4 或服务器名称
不能为空。</translation>
    </message>
    <message>
        <source>Port format is not right.</source>
        <translation>端口格式不正确。</translation>
    </message>
    <message>
        <source>Port number is wrong.</source>
        <translation>端口号错误。</translation>
    </message>
    <message>
        <source>Port cannot be empty.</source>
        <translation>端口不能为空。</translation>
    </message>
    <!-- URL dialogs -->
    <message>
        <source>ADD URL</source>
        <translation>添加网址</translation>
    </message>
    <message>
        <source>Edit URL</source>
        <translation>编辑网址</translation>
    </message>
    <message>
        <source>Paste the video URL here.</source>
        <translation>在此粘贴视频网址。</translation>
    </message>
    <message>
        <source>Irregular URL</source>
        <translation>网址不规范</translation>
    </message>
    <message>
        <source>Resource already exists</source>
        <translation>资源已存在</translation>
    </message>
    <!-- Settings sheet -->
    <message>
        <source>SETTINGS</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Dalumo Player</source>
        <translation>Dalumo 播放器</translation>
    </message>
    <message>
        <source>Version:%1</source>
        <translation>版本：%1</translation>
    </message>
    <message>
        <source>New version out.</source>
        <translation>有新版本。</translation>
    </message>
    <message>
        <source>Up to date</source>
        <translation>已是最新版本</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Device ID:</source>
        <translation>设备 ID：</translation>
    </message>
    <message>
        <source>Name this mac. </source>
        <translation>为这台电脑命名 </translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>密码：</translation>
    </message>
    <message>
        <source>Letters/digits, 20max</source>
        <translation>字母/数字，最多 20 位</translation>
    </message>
    <!-- Settings sheet: names of the image-only buttons -->
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Show password</source>
        <translation>显示密码</translation>
    </message>
    <message>
        <source>Hide password</source>
        <translation>隐藏密码</translation>
    </message>
    <!-- Settings cells and no-password warning -->
    <message>
        <source>Is it permitted to delete files on the PC
from the VR headset?</source>
        <translation>是否允许从 VR 头显
删除电脑上的文件？</translation>
    </message>
    <message>
        <source>You have not set a password;
A password is recommended when allowing
VR headsets to delete PC video files.</source>
        <translation>您尚未设置密码；
允许 VR 头显删除电脑上的视频文件时，
建议设置密码。</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>继续</translation>
    </message>
    <message>
        <source>Launch on startup.</source>
        <translation>开机时启动。</translation>
    </message>
</context>
</TS>
