<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>KActionList</name>
    <message>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open ${PRODUCTNAME}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KNetwork</name>
    <message>
        <source>Do you want to download %1 from %2 ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you want to invite %1 with this message:&lt;br&gt;%2 ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you want to invite %1 ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>${FULLPRODUCTNAME}</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KTranslator</name>
    <message>
        <source>system</source>
        <translation>english</translation>
    </message>
    <message>
        <source>System</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Translator</source>
        <translation>X</translation>
    </message>
    <message>
        <source>en</source>
        <translation>en</translation>
    </message>
    <message>
        <source>Translated by %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WOpenNetwork</name>
    <message>
        <source>Connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter your username and password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;span style=&apos;font-weight:bold&apos;&gt;Username&lt;/span&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;span style=&apos;font-weight:bold&apos;&gt;Password&lt;/span&gt;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
