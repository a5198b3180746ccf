<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AlignmentForm</name>
    <message>
        <source>校准</source>
        <translation>Alignment</translation>
    </message>
    <message>
        <source>对照打印校准页面，选择校准样本中最符合图示图形的号码</source>
        <translation>Compare with the printed alignment page and choose the number of the sample closest to the picture.</translation>
    </message>
    <message>
        <source>校准前请确认打印机电源已打开并与计算机已连接，
在纸盒放入A4或Letter尺寸的普通纸，然后单击“打印校准页”。</source>
        <translation>Before aligning, make sure the printer is on and connected to the computer,
load plain A4 or Letter paper into the tray, then click “Print alignment page”.</translation>
    </message>
    <message>
        <source>打印校准页</source>
        <translation>Print alignment page</translation>
    </message>
    <message>
        <source>完成校准</source>
        <translation>Finish alignment</translation>
    </message>
    <message>
        <source>校准前请确认打印机电源已打开并与计算机已连接，在纸盒放入A4或Letter尺寸的普通纸</source>
        <translation>Before aligning, make sure the printer is on and connected to the computer, and load plain A4 or Letter paper into the tray.</translation>
    </message>
</context>
<context>
    <name>AuditForm</name>
    <message>
        <source>打印机日志</source>
        <translation>Printer logs</translation>
    </message>
    <message>
        <source>打印日志</source>
        <translation>Print log</translation>
    </message>
    <message>
        <source>故障日志</source>
        <translation>Fault log</translation>
    </message>
    <message>
        <source>读取/刷新</source>
        <translation>Read/Refresh</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>首页</source>
        <translation>First</translation>
    </message>
    <message>
        <source>上一页</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>下一页</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>末页</source>
        <translation>Last</translation>
    </message>
    <message>
        <source>打印日志.csv</source>
        <translation>print-log.csv</translation>
    </message>
    <message>
        <source>故障日志.csv</source>
        <translation>fault-log.csv</translation>
    </message>
</context>
<context>
    <name>BaseForm</name>
    <message>
        <source>打印机名称</source>
        <translation>Printer name</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
</context>
<context>
    <name>CleanForm</name>
    <message>
        <source>清洁模式</source>
        <translation>Cleaning</translation>
    </message>
    <message>
        <source>点击“清洗”按钮，发送清洗任务。
若检测页面与此图页面更接近，图案较为完整，则清洁完成；
若图案出现残缺，请单击“重新清洗”，直至检测图案与此图页面相似。</source>
        <translation>Click “Clean” to send a cleaning job.
If the test page looks like this picture and its pattern is whole, cleaning is done;
if parts of the pattern are missing, click “Clean again” until it looks like this picture.</translation>
    </message>
    <message>
        <source>清洁前请确认打印机电源已打开并与计算机已连接，在纸盒放入A4或Letter尺寸的普通纸</source>
        <translation>Before cleaning, make sure the printer is on and connected to the computer, and load plain A4 or Letter paper into the tray.</translation>
    </message>
</context>
<context>
    <name>HomeForm</name>
    <message>
        <source>激光打印工具</source>
        <translation>Laser printer tool</translation>
    </message>
    <message>
        <source>网络设置</source>
        <translation>Network settings</translation>
    </message>
    <message>
        <source>连接无线网络</source>
        <translation>Connect to Wi-Fi</translation>
    </message>
</context>
<context>
    <name>IdentityForm</name>
    <message>
        <source>身份识别认证</source>
        <translation>Identity authentication</translation>
    </message>
    <message>
        <source>用户名</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>有效时间</source>
        <translation>Valid for</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
</context>
<context>
    <name>NetSecurityForm</name>
    <message>
        <source>网络安全防护</source>
        <translation>Network security</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>开启</source>
        <translation>On</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Apply</translation>
    </message>
</context>
<context>
    <name>WatermarkForm</name>
    <message>
        <source>新建</source>
        <translation>New</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>名称：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>内容：</source>
        <translation>Text:</translation>
    </message>
    <message>
        <source>大小：</source>
        <translation>Size:</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>WifiConfForm</name>
    <message>
        <source>网络</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
</context>
<context>
    <name>help</name>
    <message>
        <source>The installed printer to work on, by its name in &quot;list&quot;.</source>
        <translation>The installed printer to work on, by its name in &quot;list&quot;.</translation>
    </message>
    <message>
        <source>Print one JSON object with &quot;ok&quot;, &quot;code&quot;, &quot;message&quot;, &quot;changed&quot; and the data.</source>
        <translation>Print one JSON object with &quot;ok&quot;, &quot;code&quot;, &quot;message&quot;, &quot;changed&quot; and the data.</translation>
    </message>
    <message>
        <source>Show this help and exit.</source>
        <translation>Show this help and exit.</translation>
    </message>
    <message>
        <source>Show the version and exit.</source>
        <translation>Show the version and exit.</translation>
    </message>
    <message>
        <source>Cancel the command when it has not ended after SECONDS.</source>
        <translation>Cancel the command when it has not ended after SECONDS.</translation>
    </message>
    <message>
        <source>Exit status:
  0  done
  1  the printer refused, the exchange failed or a file could not be written
  2  the command line is wrong; nothing was done
  3  the printer&apos;s model or connection does not offer this feature
  4  no installed printer has the name given
  130, 143  stopped by Ctrl-C (SIGINT) or SIGTERM; the printer operation was cancelled
</source>
        <translation>Exit status:
  0  done
  1  the printer refused, the exchange failed or a file could not be written
  2  the command line is wrong; nothing was done
  3  the printer&apos;s model or connection does not offer this feature
  4  no installed printer has the name given
  130, 143  stopped by Ctrl-C (SIGINT) or SIGTERM; the printer operation was cancelled
</translation>
    </message>
    <message>
        <source>Usage: %1 [--json] COMMAND [ARGUMENTS] [-p NAME]

Network settings, wireless connection and maintenance of Zorvex laser printers.

Commands:
</source>
        <translation>Usage: %1 [--json] COMMAND [ARGUMENTS] [-p NAME]

Network settings, wireless connection and maintenance of Zorvex laser printers.

Commands:
</translation>
    </message>
    <message>
        <source>Options:
</source>
        <translation>Options:
</translation>
    </message>
    <message>
        <source>&quot;%1 COMMAND --help&quot; describes a command.
</source>
        <translation>&quot;%1 COMMAND --help&quot; describes a command.
</translation>
    </message>
    <message>
        <source>Usage: %1
</source>
        <translation>Usage: %1
</translation>
    </message>
    <message>
        <source>Usage:
</source>
        <translation>Usage:
</translation>
    </message>
    <message>
        <source>&quot;%1 %2 SUBCOMMAND --help&quot; describes a subcommand.
</source>
        <translation>&quot;%1 %2 SUBCOMMAND --help&quot; describes a subcommand.
</translation>
    </message>
    <message>
        <source>Bring printers and watermark definitions to the state a JSON file describes; write only what differs.</source>
        <translation>Bring printers and watermark definitions to the state a JSON file describes; write only what differs.</translation>
    </message>
    <message>
        <source>Read and report what would change; write nothing.</source>
        <translation>Read and report what would change; write nothing.</translation>
    </message>
    <message>
        <source>The installed printers with their features and whether each is reachable now, for configuration engines (use with --json).</source>
        <translation>The installed printers with their features and whether each is reachable now, for configuration engines (use with --json).</translation>
    </message>
    <message>
        <source>Store the identity the print path authenticates with.</source>
        <translation>Store the identity the print path authenticates with.</translation>
    </message>
    <message>
        <source>User name.</source>
        <translation>User name.</translation>
    </message>
    <message>
        <source>Minutes the identity stays valid: %1 (default %2).</source>
        <translation>Minutes the identity stays valid: %1 (default %2).</translation>
    </message>
    <message>
        <source>Show the stored identity while it is valid (password masked).</source>
        <translation>Show the stored identity while it is valid (password masked).</translation>
    </message>
    <message>
        <source>List the installed printers: model, connection, port or address, and the features their model offers.</source>
        <translation>List the installed printers: model, connection, port or address, and the features their model offers.</translation>
    </message>
    <message>
        <source>print or fault.</source>
        <translation>print or fault.</translation>
    </message>
    <message>
        <source>Fetch the printer&apos;s print and fault logs into the log database.</source>
        <translation>Fetch the printer&apos;s print and fault logs into the log database.</translation>
    </message>
    <message>
        <source>Show one page of the stored records, newest first.</source>
        <translation>Show one page of the stored records, newest first.</translation>
    </message>
    <message>
        <source>Page number, from 1 (default 1).</source>
        <translation>Page number, from 1 (default 1).</translation>
    </message>
    <message>
        <source>Records per page (default %1).</source>
        <translation>Records per page (default %1).</translation>
    </message>
    <message>
        <source>Write every stored record, oldest first, to standard output or a file.</source>
        <translation>Write every stored record, oldest first, to standard output or a file.</translation>
    </message>
    <message>
        <source>csv or json.</source>
        <translation>csv or json.</translation>
    </message>
    <message>
        <source>Write to FILE (replaced only when complete).</source>
        <translation>Write to FILE (replaced only when complete).</translation>
    </message>
    <message>
        <source>Send a cleaning job; the printer prints a check page.</source>
        <translation>Send a cleaning job; the printer prints a check page.</translation>
    </message>
    <message>
        <source>Repeated cleaning, when the check page is still incomplete after a cleaning.</source>
        <translation>Repeated cleaning, when the check page is still incomplete after a cleaning.</translation>
    </message>
    <message>
        <source>Let the printer print its alignment page.</source>
        <translation>Let the printer print its alignment page.</translation>
    </message>
    <message>
        <source>Send the seven values (-6 to 6) read off the alignment page.</source>
        <translation>Send the seven values (-6 to 6) read off the alignment page.</translation>
    </message>
    <message>
        <source>Read whether the printer&apos;s network security protection is on.</source>
        <translation>Read whether the printer&apos;s network security protection is on.</translation>
    </message>
    <message>
        <source>Switch the protection on: the printer&apos;s network is closed.</source>
        <translation>Switch the protection on: the printer&apos;s network is closed.</translation>
    </message>
    <message>
        <source>Switch the protection off: the printer&apos;s network may be used.</source>
        <translation>Switch the protection off: the printer&apos;s network may be used.</translation>
    </message>
    <message>
        <source>Read the printer&apos;s IP settings.</source>
        <translation>Read the printer&apos;s IP settings.</translation>
    </message>
    <message>
        <source>Write the printer&apos;s IP settings to the interface it is on.</source>
        <translation>Write the printer&apos;s IP settings to the interface it is on.</translation>
    </message>
    <message>
        <source>dhcp or static.</source>
        <translation>dhcp or static.</translation>
    </message>
    <message>
        <source>IP address (static: required).</source>
        <translation>IP address (static: required).</translation>
    </message>
    <message>
        <source>Subnet mask (static: required).</source>
        <translation>Subnet mask (static: required).</translation>
    </message>
    <message>
        <source>Default gateway (static: required).</source>
        <translation>Default gateway (static: required).</translation>
    </message>
    <message>
        <source>Preferred DNS server.</source>
        <translation>Preferred DNS server.</translation>
    </message>
    <message>
        <source>Alternate DNS server.</source>
        <translation>Alternate DNS server.</translation>
    </message>
    <message>
        <source>Preferred WINS server (not for LX models).</source>
        <translation>Preferred WINS server (not for LX models).</translation>
    </message>
    <message>
        <source>Alternate WINS server (not for LX models).</source>
        <translation>Alternate WINS server (not for LX models).</translation>
    </message>
    <message>
        <source>Text size, %1 to %2.</source>
        <translation>Text size, %1 to %2.</translation>
    </message>
    <message>
        <source>List the watermark definitions (and the printer&apos;s choice).</source>
        <translation>List the watermark definitions (and the printer&apos;s choice).</translation>
    </message>
    <message>
        <source>Add a watermark definition.</source>
        <translation>Add a watermark definition.</translation>
    </message>
    <message>
        <source>Name, unique in the list.</source>
        <translation>Name, unique in the list.</translation>
    </message>
    <message>
        <source>The watermark&apos;s text.</source>
        <translation>The watermark&apos;s text.</translation>
    </message>
    <message>
        <source>Change a watermark definition; what is not given stays.</source>
        <translation>Change a watermark definition; what is not given stays.</translation>
    </message>
    <message>
        <source>New name.</source>
        <translation>New name.</translation>
    </message>
    <message>
        <source>New text.</source>
        <translation>New text.</translation>
    </message>
    <message>
        <source>Remove a watermark definition no installed printer uses.</source>
        <translation>Remove a watermark definition no installed printer uses.</translation>
    </message>
    <message>
        <source>Print the printer&apos;s jobs with this watermark (or none).</source>
        <translation>Print the printer&apos;s jobs with this watermark (or none).</translation>
    </message>
    <message>
        <source>No watermark.</source>
        <translation>No watermark.</translation>
    </message>
    <message>
        <source>Write a picture of a page printed with the watermark.</source>
        <translation>Write a picture of a page printed with the watermark.</translation>
    </message>
    <message>
        <source>The PNG file to write.</source>
        <translation>The PNG file to write.</translation>
    </message>
    <message>
        <source>Picture width in pixels (default %1).</source>
        <translation>Picture width in pixels (default %1).</translation>
    </message>
    <message>
        <source>Let the printer scan for wireless networks.</source>
        <translation>Let the printer scan for wireless networks.</translation>
    </message>
    <message>
        <source>Join the printer to a wireless network it finds.</source>
        <translation>Join the printer to a wireless network it finds.</translation>
    </message>
    <message>
        <source>Name of the network.</source>
        <translation>Name of the network.</translation>
    </message>
    <message>
        <source>Read the password from the first line of standard input (otherwise it is asked for on a terminal).</source>
        <translation>Read the password from the first line of standard input (otherwise it is asked for on a terminal).</translation>
    </message>
</context>
<context>
    <name>zorvex</name>
    <message>
        <source>操作正在进行，确定取消并退出吗？</source>
        <translation>An operation is in progress. Cancel it and quit?</translation>
    </message>
    <message>
        <source>操作超时，已取消。</source>
        <translation>The operation timed out and was cancelled.</translation>
    </message>
    <message>
        <source>没有名为“%1”的已安装打印机！</source>
        <translation>No installed printer is named “%1”.</translation>
    </message>
    <message>
        <source>已安装的打印机：%1</source>
        <translation>Installed printers: %1</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>标准输出写入失败（%1）</source>
        <translation>Could not write to standard output (%1)</translation>
    </message>
    <message>
        <source>打印机日志读取中......</source>
        <translation>Reading the printer logs...</translation>
    </message>
    <message>
        <source>list.ini 中有 %1 个水印方案含有无法识别的值，已忽略；下次修改列表时将被删除。</source>
        <translation>%1 watermark definitions in list.ini have values that cannot be read; they were skipped and will be removed the next time the list is changed.</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>搜索WIFI中  ......</source>
        <translation>Searching for Wi-Fi networks...</translation>
    </message>
    <message>
        <source>请先选择一个WiFi网络</source>
        <translation>Choose a Wi-Fi network first.</translation>
    </message>
    <message>
        <source>连接WIFI中  ......</source>
        <translation>Connecting to Wi-Fi...</translation>
    </message>
    <message>
        <source>Zorvex激光打印工具</source>
        <translation>Zorvex Laser Printer Tool</translation>
    </message>
    <message>
        <source>确  定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取  消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>读取中 ......</source>
        <translation>Reading...</translation>
    </message>
    <message>
        <source>设置中 ......</source>
        <translation>Applying...</translation>
    </message>
    <message>
        <source>请选择一个打印机进行操作！</source>
        <translation>Choose a printer first.</translation>
    </message>
    <message>
        <source>请选择通过USB连接的打印机进行操作！</source>
        <translation>Choose a printer connected by USB.</translation>
    </message>
    <message>
        <source>不支持该打印机型号！</source>
        <translation>This printer model is not supported.</translation>
    </message>
    <message>
        <source>未找到已安装的打印机</source>
        <translation>No installed printer found</translation>
    </message>
    <message>
        <source>未找到已安装的打印机。请先安装打印机驱动并添加打印机，再回到本页。</source>
        <translation>No installed printer found. Install the printer driver and add the printer, then come back to this page.</translation>
    </message>
    <message>
        <source>设备接口初始化失败！</source>
        <translation>Could not initialise the USB interface.</translation>
    </message>
    <message>
        <source>连接打印机失败，请检查连接状态！</source>
        <translation>Could not connect to the printer. Check its connection.</translation>
    </message>
    <message>
        <source>与打印机通信失败，请检查打印机状态并重新尝试！</source>
        <translation>Communication with the printer failed. Check the printer and try again.</translation>
    </message>
    <message>
        <source>未知错误！</source>
        <translation>Unknown error.</translation>
    </message>
    <message>
        <source>没有访问该USB打印机的权限！请拔下打印机的USB线后重新插入，使打印工具安装的udev规则生效。</source>
        <translation>You have no permission to use this USB printer. Unplug the printer’s USB cable and plug it in again so that the udev rule installed with this tool takes effect.</translation>
    </message>
    <message>
        <source>连接打印机失败，请检查连接状态！
没有访问该USB打印机的权限！请拔下打印机的USB线后重新插入，使打印工具安装的udev规则生效。</source>
        <translation>Could not connect to the printer. Check its connection.
You have no permission to use this USB printer. Unplug the printer’s USB cable and plug it in again so that the udev rule installed with this tool takes effect.</translation>
    </message>
    <message>
        <source>打印机未连接，请检查USB线和打印机电源！</source>
        <translation>The printer is not connected. Check the USB cable and the printer’s power.</translation>
    </message>
    <message>
        <source>不会覆盖符号链接或其他用户的文件：%1</source>
        <translation>Will not overwrite a symbolic link or another user’s file: %1</translation>
    </message>
    <message>
        <source>文件写入失败（%2）：%1</source>
        <translation>Could not write the file (%2): %1</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>not enough disk space</translation>
    </message>
    <message>
        <source>没有写入权限</source>
        <translation>no write permission</translation>
    </message>
    <message>
        <source>文件系统只读</source>
        <translation>read-only file system</translation>
    </message>
    <message>
        <source>目录不存在</source>
        <translation>the folder does not exist</translation>
    </message>
    <message>
        <source>这是一个目录</source>
        <translation>it is a folder</translation>
    </message>
    <message>
        <source>未打开</source>
        <translation>not open</translation>
    </message>
    <message>
        <source>文件名过长</source>
        <translation>file name too long</translation>
    </message>
    <message>
        <source>目录或文件不存在，请重新安装本工具！</source>
        <translation>A folder or file is missing. Reinstall this tool.</translation>
    </message>
    <message>
        <source>没有访问权限，请联系管理员将当前用户加入zorvex用户组，并重新登录后再试！</source>
        <translation>Access denied. Ask your administrator to add your user to the zorvex group, then log in again and retry.</translation>
    </message>
    <message>
        <source>文件不安全，已拒绝访问，请联系管理员检查安装目录！</source>
        <translation>The file is not safe to use and was refused. Ask your administrator to check the installation folder.</translation>
    </message>
    <message>
        <source>文件过大，已拒绝读取！</source>
        <translation>The file is too large and was not read.</translation>
    </message>
    <message>
        <source>文件读写失败，请检查磁盘空间后重新尝试！</source>
        <translation>Could not read or write a file. Check the disk space and try again.</translation>
    </message>
    <message>
        <source>文件读写失败（%2）：%1</source>
        <translation>Could not read or write the file (%2): %1</translation>
    </message>
    <message>
        <source>已用时 %1 秒</source>
        <translation>%1 s elapsed</translation>
    </message>
    <message>
        <source>已用时 %1 秒，最多等待 %2 秒</source>
        <translation>%1 s elapsed, waiting at most %2 s</translation>
    </message>
    <message>
        <source>正在取消…</source>
        <translation>Cancelling…</translation>
    </message>
    <message>
        <source>操作已取消。</source>
        <translation>Cancelled.</translation>
    </message>
    <message>
        <source>10分钟</source>
        <translation>10 minutes</translation>
    </message>
    <message>
        <source>30分钟</source>
        <translation>30 minutes</translation>
    </message>
    <message>
        <source>1小时</source>
        <translation>1 hour</translation>
    </message>
    <message>
        <source>6小时</source>
        <translation>6 hours</translation>
    </message>
    <message>
        <source>1天</source>
        <translation>1 day</translation>
    </message>
    <message>
        <source>用户名/密码为空！</source>
        <translation>Enter a user name and password.</translation>
    </message>
    <message>
        <source>请选择有效时间！</source>
        <translation>Choose how long the identity stays valid.</translation>
    </message>
    <message>
        <source>添加成功！</source>
        <translation>Identity saved.</translation>
    </message>
    <message>
        <source>用户名不能包含换行等控制字符！</source>
        <translation>The user name cannot contain line breaks or other control characters.</translation>
    </message>
    <message>
        <source>打印机日志打包失败，请稍后重新尝试！</source>
        <translation>The printer could not pack its logs. Try again later.</translation>
    </message>
    <message>
        <source>打印机日志下载失败，请检查连接状态并重新尝试！</source>
        <translation>Could not download the printer logs. Check the connection and try again.</translation>
    </message>
    <message>
        <source>打印机日志解析失败，部分记录未能保存！</source>
        <translation>Could not decode the printer logs; some records were not saved.</translation>
    </message>
    <message>
        <source>无法创建日志临时目录，请检查磁盘空间和权限！</source>
        <translation>Could not create a temporary folder for the logs. Check the disk space and permissions.</translation>
    </message>
    <message>
        <source>日志数据库文件不安全，已拒绝打开：%1</source>
        <translation>The log database is not safe to open and was refused: %1</translation>
    </message>
    <message>
        <source>没有权限打开日志数据库：%1</source>
        <translation>No permission to open the log database: %1</translation>
    </message>
    <message>
        <source>日志数据库打开失败：%1</source>
        <translation>Could not open the log database: %1</translation>
    </message>
    <message>
        <source>无法使用日志数据库目录，本次获取的日志记录只在程序退出前可见，不会被保存！</source>
        <translation>The log database folder cannot be used: the records read now are shown until the program ends and are not saved.</translation>
    </message>
    <message>
        <source>打印时间</source>
        <translation>Print time</translation>
    </message>
    <message>
        <source>用户名</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>计算机名</source>
        <translation>Computer</translation>
    </message>
    <message>
        <source>文件名</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>打印页数</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>打印份数</source>
        <translation>Copies</translation>
    </message>
    <message>
        <source>打印结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>故障时间</source>
        <translation>Fault time</translation>
    </message>
    <message>
        <source>故障类型</source>
        <translation>Fault</translation>
    </message>
    <message>
        <source>处理结果</source>
        <translation>Outcome</translation>
    </message>
    <message>
        <source>相关打印时间</source>
        <translation>Print time</translation>
    </message>
    <message>
        <source>相关用户名</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>相关计算机名</source>
        <translation>Computer</translation>
    </message>
    <message>
        <source>相关文件名</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>中止</source>
        <translation>Aborted</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Completed</translation>
    </message>
    <message>
        <source>清洁任务已发送，请查看打印机，在清洁完成前，请勿执行其他动作。</source>
        <translation>The cleaning job was sent. Watch the printer and do nothing else until cleaning is finished.</translation>
    </message>
    <message>
        <source>校准任务已发送，请查看打印机，在校准完成前，请勿执行其他动作。</source>
        <translation>The alignment job was sent. Watch the printer and do nothing else until alignment is finished.</translation>
    </message>
    <message>
        <source>已完成校准。</source>
        <translation>Alignment finished.</translation>
    </message>
    <message>
        <source>校准值超出范围，请输入-6到6之间的数值！</source>
        <translation>Alignment value out of range. Enter a number from -6 to 6.</translation>
    </message>
    <message>
        <source>打印机无应答，请检查打印机是否开机并已连接网络！</source>
        <translation>The printer did not answer. Check that it is on and connected to the network.</translation>
    </message>
    <message>
        <source>该机型不支持网络设置！</source>
        <translation>This printer model has no network settings.</translation>
    </message>
    <message>
        <source>获取打印机网络信息失败！</source>
        <translation>Could not read the printer’s network information.</translation>
    </message>
    <message>
        <source>获取打印机联网方式失败！</source>
        <translation>Could not read how the printer is connected to the network.</translation>
    </message>
    <message>
        <source>获取数据失败，请稍后重试！</source>
        <translation>Could not read the data. Try again later.</translation>
    </message>
    <message>
        <source>不正确的地址格式！</source>
        <translation>Not a valid address.</translation>
    </message>
    <message>
        <source>设置成功，请等待打印机完成重连！</source>
        <translation>Settings applied. Wait for the printer to reconnect.</translation>
    </message>
    <message>
        <source>设置失败！返回数据：0x%1</source>
        <translation>The settings were not applied. The printer answered 0x%1.</translation>
    </message>
    <message>
        <source>设置失败：返回消息格式校验不通过！</source>
        <translation>The settings were not applied: the printer’s answer is malformed.</translation>
    </message>
    <message>
        <source>IP地址不能为0.0.0.0或255.255.255.255！</source>
        <translation>The IP address cannot be 0.0.0.0 or 255.255.255.255.</translation>
    </message>
    <message>
        <source>IP地址不能为回环地址（127.x.x.x）！</source>
        <translation>The IP address cannot be a loopback address (127.x.x.x).</translation>
    </message>
    <message>
        <source>IP地址不能为组播地址（224.x.x.x至239.x.x.x）！</source>
        <translation>The IP address cannot be a multicast address (224.x.x.x to 239.x.x.x).</translation>
    </message>
    <message>
        <source>子网掩码不正确：网络位必须连续，如255.255.255.0！</source>
        <translation>Invalid subnet mask: the network bits must be contiguous, as in 255.255.255.0.</translation>
    </message>
    <message>
        <source>子网掩码不能为0.0.0.0！</source>
        <translation>The subnet mask cannot be 0.0.0.0.</translation>
    </message>
    <message>
        <source>IP地址不能为所在子网的网络地址！</source>
        <translation>The IP address cannot be the network address of its subnet.</translation>
    </message>
    <message>
        <source>IP地址不能为所在子网的广播地址！</source>
        <translation>The IP address cannot be the broadcast address of its subnet.</translation>
    </message>
    <message>
        <source>网关地址必须与IP地址在同一子网内！</source>
        <translation>The gateway must be in the same subnet as the IP address.</translation>
    </message>
    <message>
        <source>获取状态失败: 返回消息格式校验不通过!</source>
        <translation>Could not read the status: the printer’s answer is malformed.</translation>
    </message>
    <message>
        <source>获取状态失败: DOV指令返回消息数据获取失败!</source>
        <translation>Could not read the status: the printer’s answer carries no data.</translation>
    </message>
    <message>
        <source>获取状态失败: 未知的防护状态0x%1!</source>
        <translation>Could not read the status: unknown protection state 0x%1.</translation>
    </message>
    <message>
        <source>网络安全防护关闭,打印机网络可开启!</source>
        <translation>Network security is off; the printer’s network can be turned on.</translation>
    </message>
    <message>
        <source>网络安全防护开启成功，打印机网络已关闭!</source>
        <translation>Network security is on; the printer’s network is now off.</translation>
    </message>
    <message>
        <source>返回消息格式校验不通过!</source>
        <translation>The printer’s answer is malformed.</translation>
    </message>
    <message>
        <source>返回消息长度错误!</source>
        <translation>The printer’s answer has the wrong length.</translation>
    </message>
    <message>
        <source>未知选项</source>
        <translation>Unknown option</translation>
    </message>
    <message>
        <source>操作已取消，设置可能已发送到打印机。</source>
        <translation>Cancelled. The settings may already have reached the printer.</translation>
    </message>
    <message>
        <source>操作已取消，命令可能已发送到打印机。</source>
        <translation>Cancelled. The command may already have reached the printer.</translation>
    </message>
    <message>
        <source>操作已取消，打印机可能仍在连接无线网络，请稍后查看打印机的网络状态。</source>
        <translation>Cancelled. The printer may still be joining the wireless network; check its network status later.</translation>
    </message>
    <message>
        <source>数据无效</source>
        <translation>Invalid data</translation>
    </message>
    <message>
        <source>名称重复</source>
        <translation>This name is already used</translation>
    </message>
    <message>
        <source>一台或多台打印机正在使用该水印方案，无法删除</source>
        <translation>One or more printers use this watermark, so it cannot be deleted</translation>
    </message>
    <message>
        <source>设置成功！</source>
        <translation>Settings applied.</translation>
    </message>
    <message>
        <source>水印名称和内容不能包含换行等控制字符！</source>
        <translation>The watermark name and text cannot contain line breaks or other control characters.</translation>
    </message>
    <message>
        <source>字体文件路径不能包含换行等控制字符！</source>
        <translation>The font file path cannot contain line breaks or other control characters.</translation>
    </message>
    <message>
        <source>该水印方案不存在，请刷新列表后重试！</source>
        <translation>This watermark no longer exists. Refresh the list and try again.</translation>
    </message>
    <message>
        <source>该机型不支持WIFI！</source>
        <translation>This printer model has no Wi-Fi.</translation>
    </message>
    <message>
        <source>打印机已连接以太网！</source>
        <translation>The printer is connected by Ethernet.</translation>
    </message>
    <message>
        <source>获取wifi列表失败，请重试!(错误码: %1)</source>
        <translation>Could not get the Wi-Fi list. Try again. (Error %1)</translation>
    </message>
    <message>
        <source>请输入WiFi密码</source>
        <translation>Enter the Wi-Fi password.</translation>
    </message>
    <message>
        <source>WPA/WPA2网络的密码应为8到63个字符，或64位十六进制数！</source>
        <translation>A WPA/WPA2 password has 8 to 63 characters, or 64 hexadecimal digits.</translation>
    </message>
    <message>
        <source>WEP网络的密码应为5或13个字符，或10或26位十六进制数！</source>
        <translation>A WEP password has 5 or 13 characters, or 10 or 26 hexadecimal digits.</translation>
    </message>
    <message>
        <source>WiFi密码应为8到63个字符（WPA/WPA2），或5、13个字符（WEP），或相应位数的十六进制数！</source>
        <translation>A Wi-Fi password has 8 to 63 characters (WPA/WPA2) or 5 or 13 characters (WEP), or the matching number of hexadecimal digits.</translation>
    </message>
    <message>
        <source>无线网络连接成功!</source>
        <translation>Connected to the wireless network.</translation>
    </message>
    <message>
        <source>无线网络连接失败，请检查后重新连接!</source>
        <translation>Could not connect to the wireless network. Check the settings and connect again.</translation>
    </message>
    <message>
        <source>发送WIFI信息失败，请重试!(错误码: %1)</source>
        <translation>Could not send the Wi-Fi settings. Try again. (Error %1)</translation>
    </message>
    <message>
        <source>开放</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>加密</source>
        <translation>Secured</translation>
    </message>
    <message>
        <source>发送校准任务中  ......</source>
        <translation>Sending the alignment job...</translation>
    </message>
    <message>
        <source>发送校准数据中  ......</source>
        <translation>Sending the alignment values...</translation>
    </message>
    <message>
        <source>已经在第一页！</source>
        <translation>This is the first page.</translation>
    </message>
    <message>
        <source>已经在最后一页！</source>
        <translation>This is the last page.</translation>
    </message>
    <message>
        <source>请先读取打印机日志！</source>
        <translation>Read the printer logs first.</translation>
    </message>
    <message>
        <source>第 %1/%2 页</source>
        <translation>Page %1/%2</translation>
    </message>
    <message>
        <source>导出日志</source>
        <translation>Export logs</translation>
    </message>
    <message>
        <source>打印机日志导出中......</source>
        <translation>Exporting the printer logs...</translation>
    </message>
    <message>
        <source>已导出 %1 条记录到 %2</source>
        <translation>Exported %1 records to %2</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>JSON 文件 (*.json)</source>
        <translation>JSON files (*.json)</translation>
    </message>
    <message>
        <source>清洗</source>
        <translation>Clean</translation>
    </message>
    <message>
        <source>重新清洗</source>
        <translation>Clean again</translation>
    </message>
    <message>
        <source>发送清洗任务中  ......</source>
        <translation>Sending the cleaning job...</translation>
    </message>
    <message>
        <source>网络配置</source>
        <translation>Network settings</translation>
    </message>
    <message>
        <source>IP获取方式</source>
        <translation>IP address from</translation>
    </message>
    <message>
        <source>IP地址</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>子网掩码</source>
        <translation>Subnet mask</translation>
    </message>
    <message>
        <source>网关地址</source>
        <translation>Gateway</translation>
    </message>
    <message>
        <source>主DNS服务器</source>
        <translation>Primary DNS</translation>
    </message>
    <message>
        <source>辅助DNS服务器</source>
        <translation>Secondary DNS</translation>
    </message>
    <message>
        <source>主WINS服务器</source>
        <translation>Primary WINS</translation>
    </message>
    <message>
        <source>辅助WINS服务器</source>
        <translation>Secondary WINS</translation>
    </message>
    <message>
        <source>静态</source>
        <translation>Static</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>读取网络安全防护状态中  ......</source>
        <translation>Reading the network security status...</translation>
    </message>
    <message>
        <source>设置网络安全防护中  ......</source>
        <translation>Applying network security...</translation>
    </message>
    <message>
        <source>未读取</source>
        <translation>Not read</translation>
    </message>
    <message>
        <source>请先读取网络安全防护状态！</source>
        <translation>Read the network security status first.</translation>
    </message>
    <message>
        <source>水印设置</source>
        <translation>Watermarks</translation>
    </message>
    <message>
        <source>水印列表</source>
        <translation>Watermarks</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>无法编辑该选项</source>
        <translation>This entry cannot be edited</translation>
    </message>
    <message>
        <source>无法删除该选项</source>
        <translation>This entry cannot be deleted</translation>
    </message>
    <message>
        <source>请选择一个水印进行操作！</source>
        <translation>Choose a watermark first.</translation>
    </message>
    <message>
        <source>无线网络连接</source>
        <translation>Wireless connection</translation>
    </message>
    <message>
        <source>刷新WiFi列表</source>
        <translation>Refresh the Wi-Fi list</translation>
    </message>
    <message>
        <source>未找到WiFi网络</source>
        <translation>No Wi-Fi network found</translation>
    </message>
    <message>
        <source>%1已经处于运行中！</source>
        <translation>%1 is already running.</translation>
    </message>
</context>
</TS>
