<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AlignmentForm</name>
    <message>
        <source>校准</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>对照打印校准页面，选择校准样本中最符合图示图形的号码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>校准前请确认打印机电源已打开并与计算机已连接，
在纸盒放入A4或Letter尺寸的普通纸，然后单击“打印校准页”。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打印校准页</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>完成校准</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>校准前请确认打印机电源已打开并与计算机已连接，在纸盒放入A4或Letter尺寸的普通纸</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AuditForm</name>
    <message>
        <source>打印机日志</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打印日志</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>故障日志</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读取/刷新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>首页</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上一页</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下一页</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>末页</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打印日志.csv</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>故障日志.csv</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BaseForm</name>
    <message>
        <source>打印机名称</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>返回</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CleanForm</name>
    <message>
        <source>清洁模式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>点击“清洗”按钮，发送清洗任务。
若检测页面与此图页面更接近，图案较为完整，则清洁完成；
若图案出现残缺，请单击“重新清洗”，直至检测图案与此图页面相似。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清洁前请确认打印机电源已打开并与计算机已连接，在纸盒放入A4或Letter尺寸的普通纸</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HomeForm</name>
    <message>
        <source>激光打印工具</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>网络设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>连接无线网络</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IdentityForm</name>
    <message>
        <source>身份识别认证</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>用户名</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>密码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>有效时间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确认</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NetSecurityForm</name>
    <message>
        <source>网络安全防护</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开启</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读取</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WatermarkForm</name>
    <message>
        <source>新建</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>编辑</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>删除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确认</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>名称：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>内容：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>大小：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WifiConfForm</name>
    <message>
        <source>网络</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>刷新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>密码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>连接</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>help</name>
    <message>
        <source>The installed printer to work on, by its name in &quot;list&quot;.</source>
        <translation>要操作的已安装打印机，使用“list”中显示的名称。</translation>
    </message>
    <message>
        <source>Print one JSON object with &quot;ok&quot;, &quot;code&quot;, &quot;message&quot;, &quot;changed&quot; and the data.</source>
        <translation>输出一个 JSON 对象，包含“ok”、“code”、“message”、“changed”和数据。</translation>
    </message>
    <message>
        <source>Show this help and exit.</source>
        <translation>显示本帮助并退出。</translation>
    </message>
    <message>
        <source>Show the version and exit.</source>
        <translation>显示版本并退出。</translation>
    </message>
    <message>
        <source>Cancel the command when it has not ended after SECONDS.</source>
        <translation>命令在 SECONDS 秒后仍未结束时取消。</translation>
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
        <translation>退出状态：
  0  完成
  1  打印机拒绝、通信失败或文件无法写入
  2  命令行有误，未执行任何操作
  3  打印机型号或连接方式不支持该功能
  4  没有该名称的已安装打印机
  130, 143  被 Ctrl-C（SIGINT）或 SIGTERM 中断，打印机操作已取消
</translation>
    </message>
    <message>
        <source>Usage: %1 [--json] COMMAND [ARGUMENTS] [-p NAME]

Network settings, wireless connection and maintenance of Zorvex laser printers.

Commands:
</source>
        <translation>用法：%1 [--json] COMMAND [ARGUMENTS] [-p NAME]

Zorvex 激光打印机的网络设置、无线网络连接与维护。

命令：
</translation>
    </message>
    <message>
        <source>Options:
</source>
        <translation>选项：
</translation>
    </message>
    <message>
        <source>&quot;%1 COMMAND --help&quot; describes a command.
</source>
        <translation>“%1 COMMAND --help”显示某个命令的说明。
</translation>
    </message>
    <message>
        <source>Usage: %1
</source>
        <translation>用法：%1
</translation>
    </message>
    <message>
        <source>Usage:
</source>
        <translation>用法：
</translation>
    </message>
    <message>
        <source>&quot;%1 %2 SUBCOMMAND --help&quot; describes a subcommand.
</source>
        <translation>“%1 %2 SUBCOMMAND --help”显示某个子命令的说明。
</translation>
    </message>
    <message>
        <source>Bring printers and watermark definitions to the state a JSON file describes; write only what differs.</source>
        <translation>使打印机和水印方案达到 JSON 文件描述的状态，只写入不同之处。</translation>
    </message>
    <message>
        <source>Read and report what would change; write nothing.</source>
        <translation>读取并报告将要更改的内容，不写入任何内容。</translation>
    </message>
    <message>
        <source>The installed printers with their features and whether each is reachable now, for configuration engines (use with --json).</source>
        <translation>已安装的打印机及其功能和当前是否可达，供配置管理工具使用（与 --json 一起使用）。</translation>
    </message>
    <message>
        <source>Store the identity the print path authenticates with.</source>
        <translation>保存打印时用于身份认证的用户信息。</translation>
    </message>
    <message>
        <source>User name.</source>
        <translation>用户名。</translation>
    </message>
    <message>
        <source>Minutes the identity stays valid: %1 (default %2).</source>
        <translation>身份信息的有效分钟数：%1（默认 %2）。</translation>
    </message>
    <message>
        <source>Show the stored identity while it is valid (password masked).</source>
        <translation>在有效期内显示已保存的身份信息（密码以掩码显示）。</translation>
    </message>
    <message>
        <source>List the installed printers: model, connection, port or address, and the features their model offers.</source>
        <translation>列出已安装的打印机：型号、连接方式、端口或地址，以及该型号支持的功能。</translation>
    </message>
    <message>
        <source>print or fault.</source>
        <translation>print（打印日志）或 fault（故障日志）。</translation>
    </message>
    <message>
        <source>Fetch the printer&apos;s print and fault logs into the log database.</source>
        <translation>读取打印机的打印日志和故障日志，保存到日志数据库。</translation>
    </message>
    <message>
        <source>Show one page of the stored records, newest first.</source>
        <translation>显示一页已保存的记录，最新的在前。</translation>
    </message>
    <message>
        <source>Page number, from 1 (default 1).</source>
        <translation>页码，从 1 开始（默认 1）。</translation>
    </message>
    <message>
        <source>Records per page (default %1).</source>
        <translation>每页记录数（默认 %1）。</translation>
    </message>
    <message>
        <source>Write every stored record, oldest first, to standard output or a file.</source>
        <translation>将所有已保存的记录按从旧到新的顺序写到标准输出或文件。</translation>
    </message>
    <message>
        <source>csv or json.</source>
        <translation>csv 或 json。</translation>
    </message>
    <message>
        <source>Write to FILE (replaced only when complete).</source>
        <translation>写入 FILE（全部写完后才替换原文件）。</translation>
    </message>
    <message>
        <source>Send a cleaning job; the printer prints a check page.</source>
        <translation>发送清洗任务，打印机会打印一张检测页。</translation>
    </message>
    <message>
        <source>Repeated cleaning, when the check page is still incomplete after a cleaning.</source>
        <translation>重新清洗：清洗后检测页图案仍有残缺时使用。</translation>
    </message>
    <message>
        <source>Let the printer print its alignment page.</source>
        <translation>让打印机打印校准页。</translation>
    </message>
    <message>
        <source>Send the seven values (-6 to 6) read off the alignment page.</source>
        <translation>发送从校准页读出的七个数值（-6 到 6）。</translation>
    </message>
    <message>
        <source>Read whether the printer&apos;s network security protection is on.</source>
        <translation>读取打印机的网络安全防护是否开启。</translation>
    </message>
    <message>
        <source>Switch the protection on: the printer&apos;s network is closed.</source>
        <translation>开启防护：打印机网络将被关闭。</translation>
    </message>
    <message>
        <source>Switch the protection off: the printer&apos;s network may be used.</source>
        <translation>关闭防护：打印机网络可以使用。</translation>
    </message>
    <message>
        <source>Read the printer&apos;s IP settings.</source>
        <translation>读取打印机的 IP 设置。</translation>
    </message>
    <message>
        <source>Write the printer&apos;s IP settings to the interface it is on.</source>
        <translation>将 IP 设置写入打印机当前使用的网络接口。</translation>
    </message>
    <message>
        <source>dhcp or static.</source>
        <translation>dhcp（自动获取）或 static（静态）。</translation>
    </message>
    <message>
        <source>IP address (static: required).</source>
        <translation>IP 地址（静态时必填）。</translation>
    </message>
    <message>
        <source>Subnet mask (static: required).</source>
        <translation>子网掩码（静态时必填）。</translation>
    </message>
    <message>
        <source>Default gateway (static: required).</source>
        <translation>默认网关（静态时必填）。</translation>
    </message>
    <message>
        <source>Preferred DNS server.</source>
        <translation>主 DNS 服务器。</translation>
    </message>
    <message>
        <source>Alternate DNS server.</source>
        <translation>辅助 DNS 服务器。</translation>
    </message>
    <message>
        <source>Preferred WINS server (not for LX models).</source>
        <translation>主 WINS 服务器（LX 型号不适用）。</translation>
    </message>
    <message>
        <source>Alternate WINS server (not for LX models).</source>
        <translation>辅助 WINS 服务器（LX 型号不适用）。</translation>
    </message>
    <message>
        <source>Text size, %1 to %2.</source>
        <translation>文字大小，%1 到 %2。</translation>
    </message>
    <message>
        <source>List the watermark definitions (and the printer&apos;s choice).</source>
        <translation>列出水印方案（以及该打印机选用的方案）。</translation>
    </message>
    <message>
        <source>Add a watermark definition.</source>
        <translation>添加水印方案。</translation>
    </message>
    <message>
        <source>Name, unique in the list.</source>
        <translation>名称，在列表中不能重复。</translation>
    </message>
    <message>
        <source>The watermark&apos;s text.</source>
        <translation>水印内容。</translation>
    </message>
    <message>
        <source>Change a watermark definition; what is not given stays.</source>
        <translation>修改水印方案，未指定的项保持不变。</translation>
    </message>
    <message>
        <source>New name.</source>
        <translation>新名称。</translation>
    </message>
    <message>
        <source>New text.</source>
        <translation>新内容。</translation>
    </message>
    <message>
        <source>Remove a watermark definition no installed printer uses.</source>
        <translation>删除没有已安装打印机使用的水印方案。</translation>
    </message>
    <message>
        <source>Print the printer&apos;s jobs with this watermark (or none).</source>
        <translation>该打印机的打印任务使用此水印（或不使用水印）。</translation>
    </message>
    <message>
        <source>No watermark.</source>
        <translation>不使用水印。</translation>
    </message>
    <message>
        <source>Write a picture of a page printed with the watermark.</source>
        <translation>生成一张带有该水印的打印页面预览图。</translation>
    </message>
    <message>
        <source>The PNG file to write.</source>
        <translation>要写入的 PNG 文件。</translation>
    </message>
    <message>
        <source>Picture width in pixels (default %1).</source>
        <translation>图片宽度，单位为像素（默认 %1）。</translation>
    </message>
    <message>
        <source>Let the printer scan for wireless networks.</source>
        <translation>让打印机搜索无线网络。</translation>
    </message>
    <message>
        <source>Join the printer to a wireless network it finds.</source>
        <translation>让打印机连接到它搜索到的无线网络。</translation>
    </message>
    <message>
        <source>Name of the network.</source>
        <translation>网络名称。</translation>
    </message>
    <message>
        <source>Read the password from the first line of standard input (otherwise it is asked for on a terminal).</source>
        <translation>从标准输入的第一行读取密码（否则在终端上询问）。</translation>
    </message>
</context>
<context>
    <name>zorvex</name>
    <message>
        <source>操作正在进行，确定取消并退出吗？</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>操作超时，已取消。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有名为“%1”的已安装打印机！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已安装的打印机：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>、</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>标准输出写入失败（%1）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打印机日志读取中......</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>list.ini 中有 %1 个水印方案含有无法识别的值，已忽略；下次修改列表时将被删除。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>搜索WIFI中  ......</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请先选择一个WiFi网络</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>连接WIFI中  ......</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zorvex激光打印工具</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确  定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取  消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读取中 ......</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置中 ......</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请选择一个打印机进行操作！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请选择通过USB连接的打印机进行操作！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不支持该打印机型号！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未找到已安装的打印机</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未找到已安装的打印机。请先安装打印机驱动并添加打印机，再回到本页。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备接口初始化失败！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>连接打印机失败，请检查连接状态！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>与打印机通信失败，请检查打印机状态并重新尝试！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未知错误！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有访问该USB打印机的权限！请拔下打印机的USB线后重新插入，使打印工具安装的udev规则生效。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>连接打印机失败，请检查连接状态！
没有访问该USB打印机的权限！请拔下打印机的USB线后重新插入，使打印工具安装的udev规则生效。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打印机未连接，请检查USB线和打印机电源！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不会覆盖符号链接或其他用户的文件：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件写入失败（%2）：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有写入权限</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件系统只读</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>目录不存在</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>这是一个目录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未打开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件名过长</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>目录或文件不存在，请重新安装本工具！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有访问权限，请联系管理员将当前用户加入zorvex用户组，并重新登录后再试！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件不安全，已拒绝访问，请联系管理员检查安装目录！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件过大，已拒绝读取！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件读写失败，请检查磁盘空间后重新尝试！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件读写失败（%2）：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已用时 %1 秒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已用时 %1 秒，最多等待 %2 秒</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在取消…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>操作已取消。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10分钟</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>30分钟</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1小时</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>6小时</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1天</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>用户名/密码为空！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请选择有效时间！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>添加成功！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>用户名不能包含换行等控制字符！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打印机日志打包失败，请稍后重新尝试！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打印机日志下载失败，请检查连接状态并重新尝试！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打印机日志解析失败，部分记录未能保存！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法创建日志临时目录，请检查磁盘空间和权限！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日志数据库文件不安全，已拒绝打开：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有权限打开日志数据库：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日志数据库打开失败：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法使用日志数据库目录，本次获取的日志记录只在程序退出前可见，不会被保存！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打印时间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>用户名</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>计算机名</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件名</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打印页数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打印份数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打印结果</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>故障时间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>故障类型</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>处理结果</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>相关打印时间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>相关用户名</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>相关计算机名</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>相关文件名</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>中止</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>完成</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清洁任务已发送，请查看打印机，在清洁完成前，请勿执行其他动作。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>校准任务已发送，请查看打印机，在校准完成前，请勿执行其他动作。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已完成校准。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>校准值超出范围，请输入-6到6之间的数值！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打印机无应答，请检查打印机是否开机并已连接网络！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>该机型不支持网络设置！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>获取打印机网络信息失败！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>获取打印机联网方式失败！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>获取数据失败，请稍后重试！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不正确的地址格式！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置成功，请等待打印机完成重连！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置失败！返回数据：0x%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置失败：返回消息格式校验不通过！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP地址不能为0.0.0.0或255.255.255.255！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP地址不能为回环地址（127.x.x.x）！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP地址不能为组播地址（224.x.x.x至239.x.x.x）！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>子网掩码不正确：网络位必须连续，如255.255.255.0！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>子网掩码不能为0.0.0.0！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP地址不能为所在子网的网络地址！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP地址不能为所在子网的广播地址！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>网关地址必须与IP地址在同一子网内！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>获取状态失败: 返回消息格式校验不通过!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>获取状态失败: DOV指令返回消息数据获取失败!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>获取状态失败: 未知的防护状态0x%1!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>网络安全防护关闭,打印机网络可开启!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>网络安全防护开启成功，打印机网络已关闭!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>返回消息格式校验不通过!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>返回消息长度错误!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未知选项</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>操作已取消，设置可能已发送到打印机。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>操作已取消，命令可能已发送到打印机。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>操作已取消，打印机可能仍在连接无线网络，请稍后查看打印机的网络状态。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据无效</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>名称重复</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>一台或多台打印机正在使用该水印方案，无法删除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置成功！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>水印名称和内容不能包含换行等控制字符！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>字体文件路径不能包含换行等控制字符！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>该水印方案不存在，请刷新列表后重试！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>该机型不支持WIFI！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打印机已连接以太网！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>获取wifi列表失败，请重试!(错误码: %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请输入WiFi密码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WPA/WPA2网络的密码应为8到63个字符，或64位十六进制数！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WEP网络的密码应为5或13个字符，或10或26位十六进制数！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WiFi密码应为8到63个字符（WPA/WPA2），或5、13个字符（WEP），或相应位数的十六进制数！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无线网络连接成功!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无线网络连接失败，请检查后重新连接!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送WIFI信息失败，请重试!(错误码: %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开放</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>加密</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送校准任务中  ......</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送校准数据中  ......</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已经在第一页！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已经在最后一页！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请先读取打印机日志！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>第 %1/%2 页</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出日志</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打印机日志导出中......</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已导出 %1 条记录到 %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JSON 文件 (*.json)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清洗</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重新清洗</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送清洗任务中  ......</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>网络配置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP获取方式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP地址</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>子网掩码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>网关地址</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>主DNS服务器</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>辅助DNS服务器</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>主WINS服务器</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>辅助WINS服务器</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>静态</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读取</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读取网络安全防护状态中  ......</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置网络安全防护中  ......</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未读取</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请先读取网络安全防护状态！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>水印设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>水印列表</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>编辑</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法编辑该选项</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法删除该选项</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请选择一个水印进行操作！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无线网络连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>刷新WiFi列表</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未找到WiFi网络</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1已经处于运行中！</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
